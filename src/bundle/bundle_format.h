// The one-file bundle: the extractor program with the package appended. The appendix holds
// each file's bytes, compressed on their own (or stored, where compression would not make
// them smaller), then the index of the package's entries, then a fixed-size trailer; a
// signature (the PE certificate table, which Authenticode puts at the very end of the file)
// may follow the trailer. Each file can so be read alone, straight from the bundle. The
// trailer's CRC-32 covers the whole file up to the CRC itself, leaving out only what signing
// changes: the PE checksum field, the certificate table's directory entry and the table. So a
// file cut short or changed anywhere, the program included, is refused before anything is
// written, and signing keeps a bundle valid; each file's own CRC-32 guards its bytes when
// they are read later.
// Shared by pvpack, which writes bundles, and the extractor and setup.exe, which read them;
// the format knows no product: which files a reader wants, it names itself. This header
// brings in every part:
//   pe_headers.h the program's headers, and where signing writes in them
//   pe_layout.h  the whole program's layout, its sections (pvpack's)
//   crc.h        the CRC-32 of a file's bytes and of the whole bundle
//   trailer.h    the trailer, and the check of a whole bundle
//   index.h      the index of folders and files, and its names
//   decoders.h   the compressions and their decoders
//   unpack.h     one file's bytes read alone
#pragma once

#include "bundle/crc.h"
#include "bundle/decoders.h"
#include "bundle/format_version.h"
#include "bundle/index.h"
#include "bundle/pe_headers.h"
#include "bundle/pe_layout.h"
#include "bundle/trailer.h"
#include "bundle/unpack.h"
