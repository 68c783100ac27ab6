#include "cli.h"

#include "zel_version.h"

#include <iostream>

namespace {

int Version(const zel::cli::Args&) {
    std::cout << "KESTOVA Zelmora Version 4.1 (build " << ZEL_BUILD_VERSION << ")\n";
    return 0;
}

const zel::cli::Registration reg("version", "version | --version", Version);

}  // namespace
