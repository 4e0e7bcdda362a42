/*
 * Sends a message over SMTP with libcurl: sendSmtp checks the server address with
 * parseSmtpAddress, then the recipient, sender and attachments, builds one easy handle with the
 * login, the TLS demand, the envelope, the headers and a MIME body (the text plus one base64 part
 * per file), and performs it in one blocking call. A libcurl error code and the server's last
 * reply become a sentence and a MailError in failure, and the result is logged. The header values
 * are made here: the Date line, a Message-ID, an RFC 2047 subject and RFC 2231 file names.
 * CurlFree lets unique_ptr release each libcurl object.
 */
#include "mail/smtp_sender.h"

#include <curl/curl.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <random>
#include <system_error>
#include <vector>

namespace fw {

namespace {

void initialiseCurl() {
    // The function-local static runs curl_global_init once, even when several threads arrive at
    // the same time.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

std::string base64(const std::string& bytes) {
    static const char* const digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    // Whole groups of three bytes become four digits: "Man" (0x4D 0x61 0x6E) gives "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = unsigned(uint8_t(bytes[i])) << 16 |
                           unsigned(uint8_t(bytes[i + 1])) << 8 | unsigned(uint8_t(bytes[i + 2]));
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    // A last one or two bytes are padded: one byte gives two digits and "==", two give three
    // digits and "=", so "Ma" gives "TWE=".
    if (i < bytes.size()) {
        unsigned v = unsigned(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= unsigned(uint8_t(bytes[i + 1])) << 8;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string dateHeader() {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // tm_gmtoff is the offset from UTC in seconds; in minutes, 120 prints +0200 and -330 prints
    // -0530.
    const long offset = tm.tm_gmtoff / 60;
    char text[64];
    // Day and month names come from fixed tables, so the line does not depend on the locale.
    std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  days[tm.tm_wday], tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour,
                  tm.tm_min, tm.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    return text;
}

// Why a send failed, in the user's terms, with libcurl's words after it.
MailResult failure(CURLcode code, long response, const char* detail) {
    std::string why;
    MailError kind = MailError::Other;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        why = "The mail server could not be reached";
        kind = MailError::Unreachable;
        break;
    case CURLE_LOGIN_DENIED:
        why = "The mail server refused the login";
        kind = MailError::Login;
        break;
    case CURLE_USE_SSL_FAILED:
        why = "The mail server does not offer an encrypted connection (STARTTLS)";
        kind = MailError::Encryption;
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
        why = "The mail server's certificate or encryption was not accepted";
        kind = MailError::Encryption;
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
        // Send, receive and odd-reply errors are sorted by the last SMTP reply: 530 and 535 mean
        // the login, 550, 551, 553 and 554 the recipient, any other the message.
        if (response == 530 || response == 535) {
            why = "The mail server refused the login";
            kind = MailError::Login;
        } else {
            why = response == 550 || response == 551 || response == 553 || response == 554
                      ? "The mail server refused the recipient"
                      : "The mail server refused the message";
            kind = MailError::Refused;
        }
        break;
    case CURLE_READ_ERROR:
    case CURLE_FILE_COULDNT_READ_FILE:
        why = "An attachment could not be read";
        kind = MailError::Attachment;
        break;
    default:
        why = "The message could not be sent";
        break;
    }
    // libcurl's error buffer is used when it holds text, else its generic text for the code; the
    // reply number is added only when that text does not already contain it, as in "(Login denied,
    // reply 535).".
    std::string text = detail && *detail ? detail : curl_easy_strerror(code);
    why += " (";
    why += text;
    if (response > 0 && text.find(std::to_string(response)) == std::string::npos) {
        why += ", reply ";
        why += std::to_string(response);
    }
    why += ").";
    return {false, why, kind};
}

// One deleter for every libcurl object used here, picked by overload, so each unique_ptr frees
// with the matching cleanup call.
struct CurlFree {
    void operator()(CURLU* u) const { curl_url_cleanup(u); }
    void operator()(char* text) const { curl_free(text); }
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// A part of a parsed address, empty when it has none.
std::string urlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    // curl_url_get fails when the part is absent, which gives the empty string.
    if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return {};
    const std::unique_ptr<char, CurlFree> owned(text);
    return text ? std::string(text) : std::string();
}

// "<random.time@domain>": the domain of the sender's address.
std::string messageId(const std::string& from) {
    std::random_device random;
    char unique[64];
    // Two random 32-bit values and the current time, in hex, make the part before the sender's
    // domain, which is appended with its @.
    std::snprintf(unique, sizeof unique, "%08x%08x.%llx", random(), random(),
                  static_cast<unsigned long long>(std::time(nullptr)));
    const std::size_t at = from.rfind('@');
    std::string id = "<";
    id += unique;
    // A sender without an @ gets the domain localhost.
    id += at == std::string::npos ? std::string_view("@localhost")
                                  : std::string_view(from).substr(at);
    id += '>';
    return id;
}

} // namespace

bool smtpAddressHoldsPassword(const std::string& text) {
    initialiseCurl();
    std::unique_ptr<CURLU, CurlFree> url(curl_url());
    // CURLU_NON_SUPPORT_SCHEME lets the text parse even when this libcurl does not support its
    // scheme, so a password is found in any address.
    return url &&
           curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) ==
               CURLUE_OK &&
           !urlPart(url.get(), CURLUPART_PASSWORD).empty();
}

std::optional<SmtpAddress> parseSmtpAddress(const std::string& text, std::string& error) {
    SmtpAddress a;
    a.tls = text.rfind("smtps://", 0) == 0;
    if (!a.tls && text.rfind("smtp://", 0) != 0) {
        error = "The mail server must be given as smtp://HOST:PORT or smtps://HOST:PORT.";
        return std::nullopt;
    }
    // Checked before parsing so a blank or line break gets its own message instead of the general
    // one.
    for (const char c : text)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) {
            error = "The mail server's address holds a blank or a line break.";
            return std::nullopt;
        }
    initialiseCurl();
    std::unique_ptr<CURLU, CurlFree> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK ||
        urlPart(url.get(), CURLUPART_HOST).empty()) {
        error = "The mail server's address is not a valid smtp:// or smtps:// address.";
        return std::nullopt;
    }
    // Parses the text a second time; the parse above has already accepted it.
    if (smtpAddressHoldsPassword(text)) {
        error = "The mail server's address holds a password: leave it out and give the user "
                "and password as the login.";
        return std::nullopt;
    }
    // The user name is kept URL-decoded ("ann%40x" gives "ann@x"); then user, password and options
    // are taken out so the login never travels in the URL handed to libcurl.
    a.user = urlPart(url.get(), CURLUPART_USER, CURLU_URLDECODE);
    curl_url_set(url.get(), CURLUPART_USER, nullptr, 0);
    curl_url_set(url.get(), CURLUPART_PASSWORD, nullptr, 0);
    curl_url_set(url.get(), CURLUPART_OPTIONS, nullptr, 0);
    a.url = urlPart(url.get(), CURLUPART_URL);
    if (a.url.empty()) {
        error = "The mail server's address is not a valid smtp:// or smtps:// address.";
        return std::nullopt;
    }
    return a;
}

std::string attachmentContentType(const std::string& fileName) {
    // Only the last extension counts, compared lower-case: "DATA.CSV" is text/csv, "a.csv.gz" is
    // octet-stream.
    std::string extension = std::filesystem::path(fileName).extension().string();
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (extension == ".pdf") return "application/pdf";
    if (extension == ".csv") return "text/csv; charset=utf-8";
    return "application/octet-stream";
}

std::string attachmentDisposition(const std::string& fileName) {
    // A printable ASCII name with no quote or backslash goes out quoted as it is; an empty name or
    // any other byte switches to the encoded filename* form.
    bool plain = !fileName.empty();
    for (const char c : fileName) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7F || c == '"' || c == '\\') plain = false;
    }
    if (plain) return "Content-Disposition: attachment; filename=\"" + fileName + "\"";
    // RFC 2231: UTF-8, every byte but the attribute characters percent-encoded.
    static const char* const hex = "0123456789ABCDEF";
    std::string value;
    for (const char c : fileName) {
        const auto u = static_cast<unsigned char>(c);
        // Attribute characters stay; a blank, a quote or a UTF-8 byte becomes %XX, so "ü.csv"
        // gives filename*=utf-8''%C3%BC.csv.
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            std::string_view("!#$&+-.^_`|~").find(c) != std::string_view::npos) {
            value += c;
        } else {
            value += '%';
            value += hex[u >> 4];
            value += hex[u & 15];
        }
    }
    return "Content-Disposition: attachment; filename*=utf-8''" + value;
}

std::string encodeSubject(const std::string& subject) {
    std::string plain;
    bool ascii = true;
    for (const char c : subject) {
        // Each run of line breaks, CR LF included, becomes one space, so the subject cannot end
        // the header line early.
        if (c == '\r' || c == '\n') {
            if (plain.empty() || plain.back() != ' ') plain += ' ';
            continue;
        }
        // A tab still counts as ASCII; any other control byte, or a byte from 0x7F on, forces
        // encoding.
        if (static_cast<unsigned char>(c) >= 0x7F ||
            (static_cast<unsigned char>(c) < 0x20 && c != '\t'))
            ascii = false;
        plain += c;
    }
    // A plain subject that contains "=?" is encoded too, so it cannot be read as an encoded word.
    if (ascii && plain.find("=?") == std::string::npos) return plain;
    // Encoded words of at most 45 bytes each (60 base64 characters), split between
    // characters, not inside one.
    std::string out;
    size_t at = 0;
    while (at < plain.size()) {
        // A cut that lands on a UTF-8 continuation byte (10xxxxxx) steps back to the start of that
        // character: with "ä" (0xC3 0xA4) at bytes 44-45, the first word ends before byte 44 and
        // "ä" starts the next.
        size_t end = std::min(plain.size(), at + 45);
        while (end < plain.size() && end > at && (uint8_t(plain[end]) & 0xC0) == 0x80)
            --end;
        // Only when the 45 bytes hold no character start at all does the cut stay at 45.
        if (end == at) end = std::min(plain.size(), at + 45); // no character boundary: not UTF-8
        // Later words go on folded header lines, each starting with CR LF and a space.
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64(plain.substr(at, end - at)) + "?=";
        at = end;
    }
    return out;
}

namespace {

MailResult sendOverSmtp(const SmtpSettings& s, const MailMessage& m) {
    initialiseCurl();
    std::string error;
    const std::optional<SmtpAddress> address = parseSmtpAddress(s.url, error);
    if (!address) return {false, error, MailError::BadAddress};
    // A login name in the settings wins over one in the URL.
    const std::string user = s.user.empty() ? address->user : s.user;
    if (!isMailAddress(m.to))
        return {false, "\"" + m.to + "\" is not an e-mail address.", MailError::BadAddress};
    std::string from = s.from;
    // Without a sender the login is used when it is an address, else a local fallback address.
    if (from.empty()) from = isMailAddress(user) ? user : "frostwick@localhost";
    if (!isMailAddress(from))
        return {false, "\"" + from + "\" is not an e-mail address.", MailError::BadAddress};
    for (const auto& file : m.attachments) {
        std::error_code ec;
        // Missing files are reported before any connection is made; with an error_code,
        // is_regular_file does not throw.
        if (!std::filesystem::is_regular_file(file, ec))
            return {false, "The file to attach is missing: " + file.string(),
                    MailError::Attachment};
    }

    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    // This result gets kind Other from MailResult's default, since ok is false.
    if (!curl) return {false, "The mail library could not start."};
    CURL* c = curl.get();
    // libcurl writes its detailed message here; the buffer must stay alive until curl_easy_perform
    // returns, which it does as a local of this function.
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(c, CURLOPT_URL, address->url.c_str());
    // Keeps libcurl from using signals for its timeouts in a threaded program.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, s.connectTimeoutSeconds);
    // With a cancel flag the progress callback is switched on; it returns 1 once the flag is set,
    // which ends curl_easy_perform with CURLE_ABORTED_BY_CALLBACK.
    if (s.cancel) {
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, s.cancel);
        curl_easy_setopt(
            c, CURLOPT_XFERINFOFUNCTION,
            +[](void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
            });
    }
    curl_easy_setopt(c, CURLOPT_TIMEOUT, s.timeoutSeconds);
    if (!s.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, s.caFile.c_str());
    if (!user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, s.password.c_str());
    }
    // A login never goes over an unencrypted connection.
    if (!address->tls)
        curl_easy_setopt(c, CURLOPT_USE_SSL,
                         user.empty() ? long(CURLUSESSL_TRY) : long(CURLUSESSL_ALL));
    // Envelope addresses go in angle brackets; libcurl reads these strings during the perform
    // call, so they stay alive as locals until then.
    const std::string mailFrom = "<" + from + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.c_str());
    const std::string rcpt = "<" + m.to + ">";
    std::unique_ptr<curl_slist, CurlFree> recipients(curl_slist_append(nullptr, rcpt.c_str()));
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

    std::unique_ptr<curl_slist, CurlFree> headers;
    // Each append returns the head of the list, or null on failure; release then reset keeps the
    // list owned by headers.
    const auto header = [&](const std::string& h) {
        headers.reset(curl_slist_append(headers.release(), h.c_str()));
    };
    header(dateHeader());
    header("From: " + from);
    header("To: " + m.to);
    header("Subject: " + encodeSubject(m.subject));
    header("Message-ID: " + messageId(from));
    // For SMTP this list supplies the message's top-level header lines.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, CurlFree> mime(curl_mime_init(c));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    // The body is copied into the part; quoted-printable keeps long lines and non-ASCII text
    // within SMTP's line limits.
    curl_mime_data(text, m.body.c_str(), m.body.size());
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    // The part header lists are handed over with take_ownership 0, so this vector must keep them
    // alive until the send ends.
    std::vector<std::unique_ptr<curl_slist, CurlFree>> partHeaders;
    for (const auto& file : m.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        if (curl_mime_filedata(part, file.c_str()) != CURLE_OK)
            return {false, "The file to attach cannot be read: " + file.string(),
                    MailError::Attachment};
        // The name goes in a header of our own (curl_mime_filedata names the part too).
        curl_mime_filename(part, nullptr);
        const std::string name = file.filename().string();
        curl_mime_type(part, attachmentContentType(name).c_str());
        partHeaders.emplace_back(curl_slist_append(nullptr, attachmentDisposition(name).c_str()));
        curl_mime_headers(part, partHeaders.back().get(), 0);
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) return {true, {}};
    // A cancel gets its own sentence and kind instead of going through failure.
    if (code == CURLE_ABORTED_BY_CALLBACK)
        return {false, "The message was not sent: it was cancelled.", MailError::Cancelled};
    long response = 0;
    // The last SMTP reply code, 0 when none came, lets failure tell a refused login from a refused
    // recipient.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
    return failure(code, response, detail);
}

} // namespace

MailResult sendSmtp(const SmtpSettings& settings, const MailMessage& message) {
    return logMailResult(sendOverSmtp(settings, message));
}

} // namespace fw
