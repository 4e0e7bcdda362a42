#include "report/document_file.h"

#include "chart/graph_file.h"
#include "core/atomic_file.h"

#include <QApplication>
#include <QBuffer>
#include <QHashSeed>
#include <QTextDocument>
#include <QTextDocumentWriter>

#include <cstdint>
#include <span>

namespace fw::chart {

namespace {

uint16_t le16(const QByteArray& b, qsizetype at) {
    return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}
uint32_t le32(const QByteArray& b, qsizetype at) {
    return uint32_t(le16(b, at)) | uint32_t(le16(b, at + 2)) << 16;
}

// The zip's entries all dated 1 January 1980 (the zip format's first day) instead of the
// moment of writing, in the central directory and in each entry's own header.
void clearZipTimes(QByteArray& zip) {
    constexpr uint16_t FirstDay = (0 << 9) | (1 << 5) | 1; // 1980-01-01
    auto stamp = [&](qsizetype at) {
        if (at < 0 || at + 4 > zip.size()) return;
        zip[at] = zip[at + 1] = 0; // 00:00:00
        zip[at + 2] = char(FirstDay & 0xff);
        zip[at + 3] = char(FirstDay >> 8);
    };
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0 || end + 22 > zip.size()) return;
    const unsigned entries = le16(zip, end + 10);
    qsizetype at = qsizetype(le32(zip, end + 16));
    for (unsigned i = 0; i < entries && at + 46 <= zip.size(); ++i) {
        if (le32(zip, at) != 0x02014b50) return;
        stamp(at + 12);
        const qsizetype local = qsizetype(le32(zip, at + 42));
        if (local + 30 <= zip.size() && le32(zip, local) == 0x04034b50) stamp(local + 10);
        at += 46 + le16(zip, at + 28) + le16(zip, at + 30) + le16(zip, at + 32);
    }
}

} // namespace

bool writeOdtFile(const std::filesystem::path& file, const std::string& html, std::string& error) {
    const auto app = offscreenApplication();
    QTextDocument document;
    document.setHtml(QString::fromStdString(html));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    // The writer lists the document's styles in the order of a hash set: with the process's
    // random hash seed they came out in another order on every run. A fixed seed while it
    // writes, and fixed entry dates in the zip, give the same bytes for the same document.
    QHashSeed::setDeterministicGlobalSeed();
    QTextDocumentWriter writer(&buffer, "odf");
    const bool written = writer.write(&document);
    QHashSeed::resetRandomGlobalSeed();
    if (!written) {
        error = "cannot lay out the document";
        return false;
    }
    QByteArray bytes = buffer.data();
    clearZipTimes(bytes);
    return writeFileAtomically(
        file,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                 static_cast<std::size_t>(bytes.size())),
        &error);
}

} // namespace fw::chart
