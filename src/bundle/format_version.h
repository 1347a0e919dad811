/* The bundle format's version, shared by the format's code and the extractor's resources:
   the extractor carries it as the resource BUNDLEFORMAT, so that pvpack can tell which format
   an extractor reads before it appends a package to it. Plain C: the resource compiler reads
   it too. */
#ifndef BUNDLE_FORMAT_VERSION
#define BUNDLE_FORMAT_VERSION 3
#endif
