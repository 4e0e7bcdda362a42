#include "report/document_file.h"

#include "chart/graph_file.h"
#include "core/atomic_file.h"

#include <QApplication>
#include <QBuffer>
#include <QTextDocument>
#include <QTextDocumentWriter>

#include <span>

namespace fw::chart {

bool writeOdtFile(const std::filesystem::path& file, const std::string& html, std::string& error) {
    const auto app = offscreenApplication();
    QTextDocument document;
    document.setHtml(QString::fromStdString(html));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, "odf");
    if (!writer.write(&document)) {
        error = "cannot lay out the document";
        return false;
    }
    const QByteArray& bytes = buffer.data();
    return writeFileAtomically(
        file,
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                 static_cast<std::size_t>(bytes.size())),
        &error);
}

} // namespace fw::chart
