// The merge library as a screen calls it: a merge defined in its dialog over
// an OpenDocument template and stored in GN_CWORD, opened over two records,
// and the merged document read back: its text, the values kept as text, and
// the package the format asks for.
#include "CompanionCalls.h"

#include <quazip.h>
#include <quazipfile.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QXmlStreamReader>

namespace {

// Field marks are column names between « and », written as their UTF-8 bytes. The literals are
// split after \xAB because a hex escape takes in the hex digits that follow: unsplit, the C of
// CUOTA would become part of it. NO_EXISTE matches no column on purpose, and the style name on the
// first paragraph is there to be found again after the merge.
const QByteArray kContenido =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\">"
    "<office:body><office:text>"
    "<text:p text:style-name=\"Standard\">Estimado(a) \xC2\xAB" "NOM_EMPL\xC2\xBB, seccional \xC2\xAB" "SECCIONAL\xC2\xBB:</text:p>"
    "<text:p>Su cuota es \xC2\xAB" "CUOTA\xC2\xBB; \xC2\xAB" "NO_EXISTE\xC2\xBB queda.</text:p>"
    "</office:text></office:body></office:document-content>";

// Parts are stored in the order of the calls, which matters for the mimetype. The package must
// already be open for writing.
void escribirParte(QuaZip &zip, const QString &nombre, const QByteArray &datos)
{
    QuaZipFile f(&zip);
    QVERIFY(f.open(QIODevice::WriteOnly, QuaZipNewInfo(nombre)));
    f.write(datos);
    f.close();
}

// Reads a whole package into memory, by part name. The map sorts its keys, so the order inside the
// package is handed out separately through orden when the caller asks for it. A file that cannot
// be opened gives an empty map, and the comparisons that follow then fail.
QMap<QString, QByteArray> partes(const QString &archivo, QStringList *orden = nullptr)
{
    QMap<QString, QByteArray> m;
    QuaZip zip(archivo);
    if (!zip.open(QuaZip::mdUnzip))
        return m;
    for (bool hay = zip.goToFirstFile(); hay; hay = zip.goToNextFile()) {
        QuaZipFile f(&zip);
        f.open(QIODevice::ReadOnly);
        m.insert(zip.getCurrentFileName(), f.readAll());
        if (orden)
            *orden << zip.getCurrentFileName();
    }
    return m;
}

// The paragraphs' text.
QStringList parrafos(const QByteArray &xml)
{
    QStringList l;
    QXmlStreamReader r(xml);
    // readElementText takes in plain text and raises an error on a child element, which also ends
    // this loop. A value merged as markup instead of escaped text would therefore cut the list
    // short. Broken XML ends it in the same way.
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == QStringLiteral("text:p"))
            l << r.readElementText();
    return l;
}

} // namespace

// The tests run in the order declared and the second needs what the first leaves behind: the
// template file on disk. The documents already merged stay in the folder too, so the second has to
// tell its own from those.
class TestWordMerge : public QObject {
    Q_OBJECT
    NotesFixture fx;
    QLibrary lib;
    const std::u16string mod = u"ZTstWord", usr = u"ADMIN", vacio = u"";

    template <class Fn>
    Fn entry(const char *name)
    {
        return reinterpret_cast<Fn>(lib.resolve(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(fx.start());
        QVERIFY2(cargar(lib, QStringLiteral("ZOpGnFunci")), qPrintable(lib.errorString()));
    }
    void cleanupTestCase() { fx.stop(); }

    void twoRecordsMergedIntoOneDocument()
    {
        const QString plantilla = fx.demo->root().file(QStringLiteral("plantillas/carta.odt"));
        {
            QuaZip zip(plantilla);
            QVERIFY(zip.open(QuaZip::mdCreate));
            // The OpenDocument package format asks for the mimetype as the first part, so it is
            // written before the others; the merged document is checked for the same order.
            escribirParte(zip, QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text");
            escribirParte(zip, QStringLiteral("content.xml"), kContenido);
            escribirParte(zip, QStringLiteral("META-INF/manifest.xml"), "<manifest/>");
            // Closing writes the archive's directory; before that the template cannot be read as a
            // package.
            zip.close();
        }
        TCompanionTable t = afiliados();
        // Has characters with a meaning in XML, to see that the merge escapes them: the same text
        // must come back when the document is parsed.
        t.filas[1][0] = QStringLiteral("Luis <b>Gómez</b> & Cía");
        // Leaves two records, Ana Pérez and the changed Luis.
        t.filas.removeLast();
        const TCompanionDatasetHolder filas(t);

        bool cambio = false;
        enDialogo([plantilla](QDialog *d) {
            d->findChild<QLineEdit *>(QStringLiteral("EdtNombre"))->setText(QStringLiteral("Carta de cuota"));
            d->findChild<QLineEdit *>(QStringLiteral("EdtPlantilla"))->setText(plantilla);
            // Position 1 is the scope that merges all the records: both people appear in the
            // document below.
            d->findChild<QComboBox *>(QStringLiteral("CmbAlcance"))->setCurrentIndex(1);
            d->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QStringList lista;
        entry<ZCrearCombinacionWordFn>("CrearCombinacionWord")(
            0, fx.conn.get(), 1, mod.c_str(), usr.c_str(), vacio.c_str(), vacio.c_str(), vacio.c_str(), &lista, false,
            const_cast<ZCompanionDataset *>(filas.get()), &cambio);
        // Accepting the dialog stored a new merge, and the library reports that through this flag.
        QVERIFY(cambio);
        const QList<TStoredItem> items = StoredItems::Listar(*fx.conn, TStoredKind::Combinacion, QStringLiteral("ZTstWord"));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0].nombre, QStringLiteral("Carta de cuota"));

        entry<ZAbrirCombinacionWordFn>("AbrirCombinacionWord")(0, fx.conn.get(), 1, mod.c_str(), usr.c_str(),
                                                               vacio.c_str(), vacio.c_str(), items[0].numero, &lista,
                                                               const_cast<ZCompanionDataset *>(filas.get()));
        // The library chooses the name of the document, so it is found by listing the folder and
        // not by a fixed path.
        const QDir carpeta(fx.demo->root().path() + QStringLiteral("/zdblocal/Combinaciones"));
        const QStringList docs = carpeta.entryList({QStringLiteral("*.odt")}, QDir::Files);
        QCOMPARE(docs.size(), 1);
        QStringList orden;
        const QMap<QString, QByteArray> p = partes(carpeta.filePath(docs[0]), &orden);
        // Read from orden, because the map would put META-INF/manifest.xml first.
        QCOMPARE(orden.value(0), QStringLiteral("mimetype"));
        QCOMPARE(p.value(QStringLiteral("mimetype")), QByteArray("application/vnd.oasis.opendocument.text"));
        QCOMPARE(p.value(QStringLiteral("META-INF/manifest.xml")), QByteArray("<manifest/>"));
        // Two template paragraphs for two records give four, in record order. Numbers appear
        // without padding, 1200.5 and 800, and the mark without a column stays as written, with
        // its quotes.
        QCOMPARE(parrafos(p.value(QStringLiteral("content.xml"))),
                 QStringList({QStringLiteral("Estimado(a) Ana Pérez, seccional Norte:"),
                              QStringLiteral("Su cuota es 1200.5; «NO_EXISTE» queda."),
                              QStringLiteral("Estimado(a) Luis <b>Gómez</b> & Cía, seccional Sur:"),
                              QStringLiteral("Su cuota es 800; «NO_EXISTE» queda.")}));
        // parrafos gives back text alone, so the attribute and the namespace declaration are
        // looked for in the raw bytes.
        QVERIFY(p.value(QStringLiteral("content.xml")).contains("text:style-name=\"Standard\""));
        QVERIFY(p.value(QStringLiteral("content.xml")).contains("xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\""));

        // The template is left as it was.
        QCOMPARE(partes(plantilla).value(QStringLiteral("content.xml")), kContenido);
    }

    void currentRecordOnlyAndAMissingTemplate()
    {
        const QString plantilla = fx.demo->root().file(QStringLiteral("plantillas/carta.odt"));
        TStoredItem item;
        item.nombre = QStringLiteral("Solo el actual");
        item.definicion = QJsonObject{{QStringLiteral("plantilla"), plantilla}, {QStringLiteral("todos"), false}};
        // The number used to open the merge is not set in this test: it relies on Guardar filling
        // it in on the item.
        StoredItems::Guardar(*fx.conn, TStoredKind::Combinacion, QStringLiteral("ZTstWord"), QStringLiteral("ADMIN"), item);
        TCompanionTable t = afiliados();
        // Counted from zero: 2 is the third record, Marta Díaz, the one the first test removed.
        t.actual = 2;
        const TCompanionDatasetHolder filas(t);
        QStringList lista;
        const QDir carpeta(fx.demo->root().path() + QStringLiteral("/zdblocal/Combinaciones"));
        const QStringList antes = carpeta.entryList({QStringLiteral("*.odt")}, QDir::Files);
        entry<ZAbrirCombinacionWordFn>("AbrirCombinacionWord")(0, fx.conn.get(), 1, mod.c_str(), usr.c_str(),
                                                               vacio.c_str(), vacio.c_str(), item.numero, &lista,
                                                               const_cast<ZCompanionDataset *>(filas.get()));
        QStringList nuevos = carpeta.entryList({QStringLiteral("*.odt")}, QDir::Files);
        // Takes away the documents that were there before, so what remains was made by this call.
        for (const QString &a : antes)
            nuevos.removeAll(a);
        QCOMPARE(nuevos.size(), 1);
        const QStringList texto = parrafos(partes(carpeta.filePath(nuevos[0])).value(QStringLiteral("content.xml")));
        // The template's two paragraphs once, that is, one record.
        QCOMPARE(texto.size(), 2);
        QCOMPARE(texto[0], QStringLiteral("Estimado(a) Marta Díaz, seccional Norte:"));

        // A template that is gone: no document, the user told.
        QFile::remove(plantilla);
        entry<ZAbrirCombinacionWordFn>("AbrirCombinacionWord")(0, fx.conn.get(), 1, mod.c_str(), usr.c_str(),
                                                               vacio.c_str(), vacio.c_str(), item.numero, &lista,
                                                               const_cast<ZCompanionDataset *>(filas.get()));
        // The one more is the document merged before the template was removed; the second call
        // added none.
        QCOMPARE(carpeta.entryList({QStringLiteral("*.odt")}, QDir::Files).size(), antes.size() + 1);
    }
};

QTEST_MAIN(TestWordMerge)
#include "tst_wordmerge.moc"
