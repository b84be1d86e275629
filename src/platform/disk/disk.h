// Drives and files as the old system saw them.
//
// This folder owns the drive map (letters to host directories, a current directory per
// drive), path parsing and resolution that never leave a mapped directory, the 8.3 names
// and their patterns, find-first/find-next, the files in text and binary mode with the old
// stdio semantics, whole appends, and the transfer file over them.
#pragma once

#include "platform/disk/dos_append.h"
#include "platform/disk/dos_file.h"
#include "platform/disk/dos_name.h"
#include "platform/disk/drive_lookup.h"
#include "platform/disk/drive_resolve.h"
#include "platform/disk/drive_table.h"
#include "platform/disk/drive_xfer_file.h"
#include "platform/disk/drives.h"
#include "platform/disk/path_parse.h"
