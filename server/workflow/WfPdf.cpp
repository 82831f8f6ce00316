#include "server/workflow/WfPdf.h"

#include <QFile>
#include <QSaveFile>

namespace {

// A text as a PDF literal string in WinAnsi (Latin-1) encoding.
QByteArray Literal(const QString &text)
{
    QByteArray out = "(";
    for (const QChar c : text) {
        const ushort u = c.unicode();
        const char b = u < 256 ? char(u) : '?';
        if (b == '(' || b == ')' || b == '\\')
            out += '\\';
        out += b;
    }
    return out + ')';
}

}  // namespace

namespace WfPdf {

bool Write(const QString &file, const QString &title, const QStringList &lines)
{
    QByteArray content = "BT /F1 16 Tf 60 780 Td " + Literal(title) + " Tj ET\n";
    int y = 750;
    for (const QString &line : lines) {
        for (int from = 0; from < line.size() || from == 0; from += 90) {
            content += "BT /F1 11 Tf 60 " + QByteArray::number(y) + " Td " + Literal(line.mid(from, 90)) + " Tj ET\n";
            y -= 16;
            if (y < 60 || line.size() <= from + 90)
                break;
        }
        if (y < 60)
            break;
    }
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content + "endstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        offsets << int(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = int(pdf.size());
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (int o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    out.write(pdf);
    return out.commit();
}

}  // namespace WfPdf
