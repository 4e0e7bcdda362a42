#include "cli/cli_mail.h"

#include "cli/cli_analysis.h"
#include "cli/cli_evidence.h"
#include "cli/cli_report.h"
#include "cli/json_text.h"
#include "core/translate.h"
#include "mail/smtp_sender.h"
#include "thermochron/conversion.h"
#include "thermochron/description_slots.h"

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

namespace fw::cli {

namespace {

// The first description slot's text in the file's user memory.
std::string firstDescription(const LoadedResults& loaded) {
    const ThermochronImages& images = loaded.images();
    DescriptionSlots slots;
    if (!slots.stringToSlots(loaded.options().memoryStructure)) slots = DescriptionSlots();
    std::span<const uint8_t> memory = images.familyCode == FamilyDS1922
                                          ? std::span<const uint8_t>(images.ds1922.ramPages)
                                          : std::span<const uint8_t>(images.ds1921.ramPages);
    int position = 0;
    return slots.processSlot(1, position, memory.first(DescriptionSlots::UserMemoryLimit));
}

// A folder removed with everything in it when the command ends.
struct ScratchFolder {
    std::filesystem::path path;
    ~ScratchFolder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

} // namespace

bool parseMailArgs(std::span<const std::string> args, MailArgs& parsed, std::ostream& err) {
    MailMessage& message = parsed.message;
    SmtpSettings& smtp = parsed.smtp;
    std::string& file = parsed.file;
    bool& subjectGiven = parsed.subjectGiven;
    bool& attachCsv = parsed.attachCsv;
    bool& attachPdf = parsed.attachPdf;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) {
                err << "frostwick-cli mail: " << a << " needs a value\n";
                return false;
            }
            into = args[++i];
            return true;
        };
        bool ok = true;
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && a == "--to") {
            ok = value(message.to);
        } else if (!optionsEnded && a == "--subject") {
            ok = value(message.subject);
            subjectGiven = true;
        } else if (!optionsEnded && a == "--body") {
            ok = value(message.body);
        } else if (!optionsEnded && a == "--smtp") {
            ok = value(smtp.url);
        } else if (!optionsEnded && a == "--user") {
            ok = value(smtp.user);
        } else if (!optionsEnded && a == "--from") {
            ok = value(smtp.from);
        } else if (!optionsEnded && a == "--ca-file") {
            ok = value(smtp.caFile);
        } else if (!optionsEnded && a == "--attach") {
            std::string kind;
            ok = value(kind);
            if (ok && kind == "csv") {
                attachCsv = true;
            } else if (ok && kind == "pdf") {
                attachPdf = true;
            } else if (ok) {
                err << "frostwick-cli mail: --attach takes csv or pdf\n";
                return false;
            }
        } else if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            err << "frostwick-cli mail: unknown option " << a << '\n';
            return false;
        } else if (!file.empty()) {
            err << "frostwick-cli mail: one results file only\n";
            return false;
        } else {
            file = a;
        }
        if (!ok) return false;
    }
    if (file.empty() || message.to.empty() || smtp.url.empty()) {
        err << "frostwick-cli mail: a results file, --to and --smtp are required\n";
        return false;
    }
    // A password in the address is a mistake of the command line; other faults of the address
    // are the send's to tell.
    std::string why;
    parseSmtpAddress(smtp.url, why);
    if (smtpAddressHoldsPassword(smtp.url)) {
        err << "frostwick-cli mail: " << why << '\n';
        return false;
    }
    return true;
}

int runMail(std::span<const std::string> args, std::ostream& out, std::ostream& err) {
    MailArgs parsed;
    if (!parseMailArgs(args, parsed, err)) return ExitUsage;
    MailMessage& message = parsed.message;
    SmtpSettings& smtp = parsed.smtp;
    const std::string& file = parsed.file;
    const bool subjectGiven = parsed.subjectGiven;
    const bool attachCsv = parsed.attachCsv, attachPdf = parsed.attachPdf;
    std::string why;
    const std::optional<SmtpAddress> address = parseSmtpAddress(smtp.url, why);
    if (!smtp.user.empty() || (address && !address->user.empty())) {
        const char* password = std::getenv("FROSTWICK_SMTP_PASSWORD");
        if (!password) {
            err << "frostwick-cli mail: --user needs the password in FROSTWICK_SMTP_PASSWORD\n";
            return ExitRefused;
        }
        smtp.password = password;
    }

    ThermochronOptions options = loadUserOptions();
    const LoadedResults loaded = loadResults(file, options);
    if (!loaded.ok()) {
        err << "frostwick-cli: " << loaded.message() << '\n';
        return ExitBadFile;
    }
    if (!subjectGiven) {
        message.subject = translate("Log results: ", "RSLogResults");
        if (!message.subject.ends_with(' ')) message.subject += ' '; // language files trim it
        message.subject += firstDescription(loaded);
    }
    message.attachments.push_back(file);

    ScratchFolder scratch;
    if (attachCsv || attachPdf) {
        std::string pattern = (std::filesystem::temp_directory_path() / "frostwick-mail.XXXXXX");
        if (!mkdtemp(pattern.data())) {
            err << "frostwick-cli mail: no temporary folder for the attachments\n";
            return ExitBadFile;
        }
        scratch.path = pattern;
    }
    const std::filesystem::path stem = std::filesystem::path(file).filename();
    if (attachCsv) {
        const auto csv = scratch.path / std::filesystem::path(stem).replace_extension(".csv");
        const ConversionResult written = convertResultsFileToText(file, csv, options);
        if (!written.ok) {
            err << "frostwick-cli: " << written.message << '\n';
            return ExitBadFile;
        }
        message.attachments.push_back(csv);
    }
    if (attachPdf) {
        // The printed report (details and graph), as frostwick-cli report writes it.
        // "--": a file name may begin with '-'.
        const std::vector<std::string> reportArgs = {"--", file};
        const auto command =
            parseAnalysisCommand("report", reportArgs, err,
                                 [](std::span<const std::string>, std::size_t&) { return false; });
        if (!command) return ExitBadFile;
        ReportRequest request;
        request.out = scratch.path / std::filesystem::path(stem).replace_extension(".pdf");
        if (const int status = writeReport(*command, request, err); status != ExitOk) return status;
        message.attachments.push_back(request.out);
    }

    const MailResult sent = sendSmtp(smtp, message);
    if (!sent.ok) {
        err << "frostwick-cli mail: " << sent.error << '\n';
        return ExitMail;
    }
    recordAction("email", file, {}, err, JsonObject().text("to", message.to).str());
    out << "Sent " << file << " to " << message.to << '\n';
    return ExitOk;
}

} // namespace fw::cli
