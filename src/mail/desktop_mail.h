#pragma once
// Hands a message to the desktop's mail program: `xdg-email` with the file attached, or,
// without it, a mailto: address opened with `xdg-open`. Both are started without a shell, each
// part of the message one argument. The user sends the message from the mail program.

#include "mail/mail_message.h"

#include <string>

namespace fw {

// "mailto:" + address + "?subject=" + subject + "&body=" + body, with the attachment as
// "&att:filename='path'" when there is one: every part percent-encoded (UTF-8), so "&", "?",
// "#", "%" and line breaks arrive as typed (a line break as %0D%0A).
std::string mailtoUrl(const MailMessage& message);

// Every byte but the unreserved characters (A-Z a-z 0-9 - . _ ~) as %XX; `keep` are left too.
std::string percentEncode(const std::string& text, const std::string& keep = {});

// Starts xdg-email (or xdg-open with the mailto: address); false with the reason when
// neither could be started. `program` replaces "xdg-email" (tests).
MailResult sendWithDesktop(const MailMessage& message, const std::string& program = "xdg-email");

} // namespace fw
