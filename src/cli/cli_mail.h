#pragma once
// frostwick-cli mail FILE.sav --to ADDRESS [--subject S] [--body TEXT]
//     --smtp smtp://HOST:PORT|smtps://HOST:PORT [--user U] [--from ADDRESS] [--ca-file PEM]
//     [--attach csv|pdf]...
// Sends the results file (and its text export as a .csv when asked) to ADDRESS through the
// mail server. With --user the password comes from FROSTWICK_SMTP_PASSWORD. The subject
// defaults to "Log results: " and the first description, as the automatic e-mail's.
// Exit 0 sent, 1 bad command line, 2 bad file, 5 the server did not take the message (the
// reason on standard error; the results file is never touched).

#include "cli/cli.h"
#include "mail/smtp_sender.h"

#include <span>
#include <string>

namespace fw::cli {

inline constexpr int ExitMail = 5;

int runMail(std::span<const std::string> args, std::ostream& out, std::ostream& err);

struct MailArgs {
    MailMessage message; // --to (required), --subject, --body
    SmtpSettings smtp;   // --smtp (required, no password in it), --user, --from, --ca-file
    std::string file;    // the results file, required
    bool subjectGiven = false;
    bool attachCsv = false, attachPdf = false; // --attach csv|pdf
};
// The command line of mail; false with the reason written to `err` when it is bad.
bool parseMailArgs(std::span<const std::string> args, MailArgs& parsed, std::ostream& err);

} // namespace fw::cli
