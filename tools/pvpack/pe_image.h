// Windows programs as pvpack reads and rewrites them, in one include: their resources
// (resources.h), the product's version resource (version_resource.h) and the copy of the
// extractor that a bundle begins with (extractor_image.h). Their layout, headers and sections,
// is the bundle's reader's (bundle/pe_layout.h).
#pragma once

#include "pvpack/extractor_image.h"
#include "pvpack/resources.h"
#include "pvpack/version_resource.h"
