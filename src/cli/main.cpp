#include "cli/cli.h"

#ifdef FW_CLI_CHARTS
#include "chart/graph_file.h"
#endif

int main(int argc, char** argv) {
#ifdef FW_CLI_CHARTS
    fw::chart::registerGraphRenderer();
#endif
    return fw::cli::run(argc, argv);
}
