#include "cli/cli.h"

#ifdef FW_CLI_CHARTS
#include "report/document_file.h"
#include "chart/graph_file.h"
#include "report/report_file.h"
#endif
#ifdef FW_CLI_DATABASE
#include "store/database_commands.h"
#endif

int main(int argc, char** argv) {
#ifdef FW_CLI_CHARTS
    fw::chart::registerGraphRenderer();
    fw::chart::registerDocumentWriter();
    fw::chart::registerReportRenderer();
#endif
#ifdef FW_CLI_DATABASE
    fw::registerDatabaseCommands();
#endif
    return fw::cli::run(argc, argv);
}
