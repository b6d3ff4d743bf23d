// The DOS view of the host: everything a DOS program of this system calls.
#pragma once
#include "platform/host/dos_attr.h"
#include "platform/host/dos_disk.h"
#include "platform/host/dos_drives.h"
#include "platform/host/dos_env.h"
#include "platform/host/dos_error.h"
#include "platform/host/dos_file.h"
#include "platform/host/dos_find.h"
#include "platform/host/dos_time.h"
