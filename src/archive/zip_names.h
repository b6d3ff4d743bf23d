// ZIP name decoding is formats/zip_names, shared with the ZIP programs; the readers here still
// name it by this path.
#pragma once

#include "formats/zip_names.h"
