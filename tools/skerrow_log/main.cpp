// skerrow-log: the monitor without a window (see run_source.h).
#include <string>
#include <vector>

#include "tools/skerrow_log/run_source.h"

int main(int argc, char** argv) {
    return skerrow::SkerrowLogMain(std::vector<std::string>(argv + 1, argv + argc),
                                   skerrow::SourceKinds::Standard());
}
