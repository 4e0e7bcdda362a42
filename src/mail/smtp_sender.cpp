#include "mail/smtp_sender.h"

#include <curl/curl.h>

#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>

namespace fw {

namespace {

void initialiseCurl() {
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    (void)done;
}

std::string base64(const std::string& bytes) {
    static const char* const digits =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = unsigned(uint8_t(bytes[i])) << 16 | unsigned(uint8_t(bytes[i + 1])) << 8 |
                           unsigned(uint8_t(bytes[i + 2]));
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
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
    const long offset = tm.tm_gmtoff / 60;
    char text[64];
    std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  days[tm.tm_wday], tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour,
                  tm.tm_min, tm.tm_sec, offset < 0 ? '-' : '+', std::labs(offset) / 60,
                  std::labs(offset) % 60);
    return text;
}

// Why a send failed, in the user's terms, with libcurl's words after it.
std::string failureText(CURLcode code, long response, const char* detail) {
    std::string why;
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        why = "The mail server could not be reached";
        break;
    case CURLE_LOGIN_DENIED:
        why = "The mail server refused the login";
        break;
    case CURLE_USE_SSL_FAILED:
        why = "The mail server does not offer an encrypted connection (STARTTLS)";
        break;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
        why = "The mail server's certificate or encryption was not accepted";
        break;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_WEIRD_SERVER_REPLY:
        if (response == 550 || response == 551 || response == 553 || response == 554)
            why = "The mail server refused the recipient";
        else if (response == 530 || response == 535)
            why = "The mail server refused the login";
        else
            why = "The mail server refused the message";
        break;
    case CURLE_READ_ERROR:
    case CURLE_FILE_COULDNT_READ_FILE:
        why = "An attachment could not be read";
        break;
    default:
        why = "The message could not be sent";
        break;
    }
    std::string text = detail && *detail ? detail : curl_easy_strerror(code);
    why += " (";
    why += text;
    if (response > 0 && text.find(std::to_string(response)) == std::string::npos) {
        why += ", reply ";
        why += std::to_string(response);
    }
    why += ").";
    return why;
}

struct CurlFree {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
    void operator()(curl_mime* m) const { curl_mime_free(m); }
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

} // namespace

std::string encodeSubject(const std::string& subject) {
    std::string plain;
    bool ascii = true;
    for (const char c : subject) {
        if (c == '\r' || c == '\n') {
            if (plain.empty() || plain.back() != ' ') plain += ' ';
            continue;
        }
        if (static_cast<unsigned char>(c) >= 0x80 || (static_cast<unsigned char>(c) < 0x20 && c != '\t'))
            ascii = false;
        plain += c;
    }
    if (ascii && plain.find("=?") == std::string::npos) return plain;
    // Encoded words of at most 45 bytes each (60 base64 characters), split between
    // characters, not inside one.
    std::string out;
    size_t at = 0;
    while (at < plain.size()) {
        size_t end = std::min(plain.size(), at + 45);
        while (end < plain.size() && end > at && (uint8_t(plain[end]) & 0xC0) == 0x80) --end;
        if (!out.empty()) out += "\r\n ";
        out += "=?UTF-8?B?" + base64(plain.substr(at, end - at)) + "?=";
        at = end;
    }
    return out;
}

MailResult sendSmtp(const SmtpSettings& s, const MailMessage& m) {
    initialiseCurl();
    const bool smtps = s.url.rfind("smtps://", 0) == 0;
    if (!smtps && s.url.rfind("smtp://", 0) != 0)
        return {false, "The mail server must be given as smtp://HOST:PORT or smtps://HOST:PORT."};
    for (const char c : s.url)
        if (static_cast<unsigned char>(c) <= 0x20)
            return {false, "The mail server's address holds a blank or a line break."};
    if (!isMailAddress(m.to)) return {false, "\"" + m.to + "\" is not an e-mail address."};
    std::string from = s.from;
    if (from.empty()) from = isMailAddress(s.user) ? s.user : "frostwick@localhost";
    if (!isMailAddress(from)) return {false, "\"" + from + "\" is not an e-mail address."};
    for (const auto& file : m.attachments) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec))
            return {false, "The file to attach is missing: " + file.string()};
    }

    std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
    if (!curl) return {false, "The mail library could not start."};
    CURL* c = curl.get();
    char detail[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, detail);
    curl_easy_setopt(c, CURLOPT_URL, s.url.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 20L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, s.timeoutSeconds);
    if (!s.caFile.empty()) curl_easy_setopt(c, CURLOPT_CAINFO, s.caFile.c_str());
    if (!s.user.empty()) {
        curl_easy_setopt(c, CURLOPT_USERNAME, s.user.c_str());
        curl_easy_setopt(c, CURLOPT_PASSWORD, s.password.c_str());
    }
    // A login never goes over an unencrypted connection.
    if (!smtps)
        curl_easy_setopt(c, CURLOPT_USE_SSL, s.user.empty() ? long(CURLUSESSL_TRY)
                                                            : long(CURLUSESSL_ALL));
    const std::string mailFrom = "<" + from + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, mailFrom.c_str());
    const std::string rcpt = "<" + m.to + ">";
    std::unique_ptr<curl_slist, CurlFree> recipients(curl_slist_append(nullptr, rcpt.c_str()));
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());

    std::unique_ptr<curl_slist, CurlFree> headers;
    const auto header = [&](const std::string& h) {
        headers.reset(curl_slist_append(headers.release(), h.c_str()));
    };
    header(dateHeader());
    header("From: " + from);
    header("To: " + m.to);
    header("Subject: " + encodeSubject(m.subject));
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    std::unique_ptr<curl_mime, CurlFree> mime(curl_mime_init(c));
    curl_mimepart* text = curl_mime_addpart(mime.get());
    curl_mime_data(text, m.body.c_str(), m.body.size());
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    for (const auto& file : m.attachments) {
        curl_mimepart* part = curl_mime_addpart(mime.get());
        if (curl_mime_filedata(part, file.c_str()) != CURLE_OK)
            return {false, "The file to attach cannot be read: " + file.string()};
        curl_mime_filename(part, file.filename().c_str());
        curl_mime_type(part, "application/octet-stream");
        curl_mime_encoder(part, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get());

    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) return {true, {}};
    long response = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response);
    return {false, failureText(code, response, detail)};
}

} // namespace fw
