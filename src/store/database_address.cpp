#include "store/database_address.h"

#include <QUrl>

namespace fw {

namespace {

bool hasControlCharacter(std::string_view text) {
    // Catches bytes below 0x20 and DEL. The unsigned cast lets UTF-8 bytes of 0x80 and above
    // through.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return true;
    return false;
}

} // namespace

std::optional<DatabaseAddress> parseDatabaseAddress(std::string_view text, std::string& error) {
    if (text.empty()) {
        error = "No database given.";
        return std::nullopt;
    }
    // Checked before either form is recognised, so neither the URL parser nor a file name ever
    // sees a line break.
    if (hasControlCharacter(text)) {
        error = "The database address holds a line break or another control character.";
        return std::nullopt;
    }
    DatabaseAddress a;
    const auto startsWith = [&](std::string_view prefix) { return text.starts_with(prefix); };
    if (startsWith("postgresql://") || startsWith("postgres://")) {
        const QUrl url(QString::fromUtf8(text.data(), qsizetype(text.size())), QUrl::StrictMode);
        if (!url.isValid()) {
            error = "The database address is not a valid postgresql:// address.";
            return std::nullopt;
        }
        if (!url.password().isEmpty()) {
            error = "The database address holds a password: leave it out (it is asked for, or "
                    "read from ~/.pgpass).";
            return std::nullopt;
        }
        if (url.hasQuery() || url.hasFragment()) {
            error = "The database address takes no options after \"?\" or \"#\".";
            return std::nullopt;
        }
        a.kind = DatabaseAddress::Kind::Postgres;
        a.user = url.userName().toStdString();
        a.host = url.host().toStdString();
        // port(0) returns 0 when the URL gives no port, which matches the struct's "0: the
        // default".
        a.port = url.port(0);
        QString db = url.path();
        // "/frost" becomes "frost". A bare "/" leaves it empty, which means the user's own
        // database. "/a/b" keeps a slash and is refused.
        if (db.startsWith('/')) db.remove(0, 1);
        if (db.contains('/')) {
            error = "The database address names more than one database.";
            return std::nullopt;
        }
        a.database = db.toStdString();
        return a;
    }
    // "sqlite:data.db" becomes "data.db", and "sqlite:" alone ends up empty and is refused. A path
    // without the prefix is kept whole.
    if (startsWith("sqlite:")) text.remove_prefix(7);
    if (text.empty()) {
        error = "The database address names no file.";
        return std::nullopt;
    }
    a.path = std::string(text);
    return a;
}

} // namespace fw
