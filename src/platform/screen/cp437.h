// The code-page table is the codepage/ library; the archive readers still name it here.
#pragma once

#include "codepage/cp437.h"
