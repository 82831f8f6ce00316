// The data grid on a small client dataset in memory: cell colours read back
// from a grabbed image (row parity, current row, reserved column colours,
// colour letters), the full repaint on a dataset scroll, columns and titles,
// title highlighting and links (programs and web addresses, with the
// starters replaced, and one real program), editing through the grid (typed
// text, upper case, pick lists, the ellipsis button, read-only columns,
// refused values, pending text posted by a scroll), and painting that reads
// only the visible rows of a large dataset.

#include "controls/UZeltaDBgrid.h"
#include "data/DBClient.h"
#include "platform/Application.h"
#include "platform/gui/Shell.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

namespace {

DataPacket packet(int rows)
{
    DataPacket p;
    p.fields = {{QStringLiteral("COD_EMPL"), TFieldType::ftInteger, 0, true, false, true},
                {QStringLiteral("NOM_EMPL"), TFieldType::ftString, 30, false, false, false},
                {QStringLiteral("EST_VIGE"), TFieldType::ftFixedChar, 1, false, false, false}};
    for (int i = 1; i <= rows; ++i)
        p.rows.push_back({Variant(i * 10), Variant(QStringLiteral("E%1").arg(i)), Variant(i % 2 ? "A" : "I")});
    return p;
}

// Records what reaches the application's exception event while it lives.
struct CaughtErrors {
    QStringList messages;
    QStringList classes;
    TExceptionEvent previous;
    // The earlier handler is saved before the new one replaces it, so guards can be nested if they
    // end in reverse order.
    CaughtErrors() : previous(Application().OnException)
    {
        // The handler keeps a pointer to this object, so the object must stay where it is until
        // its destructor puts the earlier handler back.
        Application().OnException = [this](QObject *, const Exception &e) {
            messages << e.message();
            classes << QString::fromLatin1(e.className());
        };
    }
    ~CaughtErrors() { Application().OnException = previous; }
};

// Keeps what a link would start or open instead of starting it.
struct CapturedLaunches {
    QString programa;
    QStringList argumentos;
    QList<QUrl> urls;
    int launches = 0;
    GridLinks::Lanzador previousStarter;
    Shell::Opener previousOpener;
    CapturedLaunches()
    {
        // setLanzador hands back the starter it replaces, which the destructor needs. Both this
        // starter and the opener below add to launches, so one counter shows that a click did
        // nothing of either kind.
        previousStarter = GridLinks::setLanzador([this](const QString &p, const QStringList &a) {
            ++launches;
            programa = p;
            argumentos = a;
        });
        previousOpener = Shell::setOpener([this](const QUrl &url) {
            ++launches;
            urls << url;
            // Reports the address as opened, so the caller sees a success although nothing was
            // started.
            return true;
        });
    }
    ~CapturedLaunches()
    {
        GridLinks::setLanzador(previousStarter);
        Shell::setOpener(previousOpener);
    }
};

// A grid joined to a client dataset through a data source, with helpers that turn a row and column
// into points, pixels and editors. The members are destroyed in reverse order, so the grid goes
// before the source and the dataset it points to; keep their order. Rows count from 0 and record
// numbers from 1, so row 3 shows record 4.
struct GridFixture {
    TClientDataSet ds;
    TDataSource source{&ds};
    TZeltaDBgrid grid;

    explicit GridFixture(int rows = 6)
    {
        ds.SetName(QStringLiteral("CdsEmple"));
        ds.SetData(packet(rows));
        TField &estado = ds.FieldByName(QStringLiteral("EST_VIGE"));
        // The stored letter and the shown text differ on purpose: A reads "Activo", any other
        // letter "Inactivo", and null gives an empty text. Tests can then tell whether the grid
        // used the field's text or its raw value.
        estado.OnGetText = [](TField &f, QString &text, bool) {
            text = f.IsNull() ? QString() : f.AsString() == QLatin1String("A") ? QStringLiteral("Activo") : QStringLiteral("Inactivo");
        };
        // The way back for edited text: only the exact word "Activo" stores A, and anything else
        // stores I.
        estado.OnSetText = [](TField &f, const QString &text) {
            f.SetAsString(text == QLatin1String("Activo") ? QStringLiteral("A") : QStringLiteral("I"));
        };
        grid.SetDataSource(&source);
        grid.resize(420, 260);
    }
    void show()
    {
        grid.show();
        // Geometry and pixels are meaningful only once the window is on screen, so tests call this
        // before they read cells or open editors.
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
    }
    QModelIndex index(int row, int column) { return grid.model()->index(row, column); }
    // A point inside a cell, to the right of its text.
    QPoint cellPoint(int row, int column)
    {
        // Three quarters across the cell is beyond a short left-aligned text such as "E4", so the
        // point meets the background: in a cell 120 wide it lies 90 from the left edge.
        const QRect r = grid.visualRect(index(row, column));
        return QPoint(r.left() + r.width() * 3 / 4, r.center().y());
    }
    QColor pixel(const QImage &image, int row, int column)
    {
        // The grabbed image covers the whole grid, headers included, while cell rectangles count
        // from the viewport's corner. Without mapTo the lookup would miss the cell by the size of
        // the headers.
        return image.pixelColor(grid.viewport()->mapTo(&grid, cellPoint(row, column)));
    }
    QImage image() { return grid.grab().toImage(); }
    // Whether some pixel of a cell is close to this colour (text colour
    // checks: glyph edges are blended with the background).
    bool cellHasColour(const QImage &image, int row, int column, const QColor &colour)
    {
        // Two pixels are left out on each side, so that grid lines and a frame around the cell are
        // not taken for text.
        const QRect r = grid.visualRect(index(row, column)).adjusted(2, 2, -2, -2);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(grid.viewport()->mapTo(&grid, QPoint(x, y)));
                // All three channels must be less than 48 away. Demanding equality could miss thin
                // glyphs that have no unblended pixel at all.
                if (std::abs(c.red() - colour.red()) < 48 && std::abs(c.green() - colour.green()) < 48
                    && std::abs(c.blue() - colour.blue()) < 48)
                    return true;
            }
        return false;
    }
    QPoint titlePoint(int column)
    {
        QHeaderView *h = grid.horizontalHeader();
        // sectionViewportPosition allows for horizontal scrolling, so the point is right for the
        // header's viewport, which is the widget that has to receive the events.
        return QPoint(h->sectionViewportPosition(column) + h->sectionSize(column) / 2, h->height() / 2);
    }
    void moveOverTitle(int column)
    {
        // The move is built by hand and delivered at once, without the real pointer, so the
        // title's state can be checked straight after the call. No button is held, as in plain
        // hovering.
        QMouseEvent move(QEvent::MouseMove, titlePoint(column), grid.horizontalHeader()->viewport()->mapToGlobal(titlePoint(column)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid.horizontalHeader()->viewport(), &move);
    }
    void clickTitle(int column, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(grid.horizontalHeader()->viewport(), button, modifiers, titlePoint(column));
    }
    // Makes the cell current, which also moves the dataset to its record, and then opens its
    // editor. The result is null when no editor opens. The widget belongs to the grid, so the
    // pointer must not be used after the editor has closed.
    QLineEdit *openEditor(int row, int column)
    {
        grid.setFocus();
        grid.setCurrentIndex(index(row, column));
        grid.edit(index(row, column));
        QWidget *w = grid.indexWidget(index(row, column));
        if (!w)
            return nullptr;
        // A plain column's editor is the line edit itself. The pick list and the ellipsis editor
        // wrap one, so it is searched for among their children.
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            return edit;
        return w->findChild<QLineEdit *>();
    }
};

} // namespace

// Drives the grid as a user or a program would and checks the outcome in the painted image, the
// model or the dataset. Nearly all tests build their own GridFixture, so no record, column or
// colour carries over. What is global, the exception handler and the two link starters, is swapped
// by guard objects that restore it when the test ends, even after a failed check.
class TestZeltaDBgrid : public QObject {
    Q_OBJECT
private slots:
    void rowColoursFollowRecordNumbers_data()
    {
        QTest::addColumn<bool>("masterForm");
        QTest::newRow("defaults") << false;
        QTest::newRow("master form's colours") << true;
    }
    void rowColoursFollowRecordNumbers()
    {
        QFETCH(bool, masterForm);
        GridFixture f;
        // Clearing first replaces the columns made from the fields by a list of the test's own, so
        // column 0 is the name and column 1 the grey code.
        f.grid.Columns().Clear();
        f.grid.Columns().Add(QStringLiteral("NOM_EMPL")).SetWidth(120);
        f.grid.Columns().Add(QStringLiteral("COD_EMPL")).SetColor(clGray);
        QColor a(Qt::white);
        const QColor b = f.grid.palette().color(QPalette::ToolTipBase);
        QColor foco = f.grid.palette().color(QPalette::Highlight);
        if (masterForm) {
            // These numbers hold blue in the high byte and red in the low one: 16744448 is
            // 0xFF8000, so red 0, green 128, blue 255. 16514043 is 0xFBFBFB, 251 in each channel.
            f.grid.SetColorFilaA(16514043);
            f.grid.SetColorFilaB(clInfoBk);
            f.grid.SetColorFoco(16744448);
            a = QColor(251, 251, 251);
            foco = QColor(0, 128, 255);
        }
        // Record 4 is even and would be painted in colour B, so row 3 also shows that the current
        // row's colour goes before parity.
        f.ds.SetRecNo(4);
        f.show();
        const QImage img = f.image();
        QCOMPARE(f.pixel(img, 0, 0), a);
        QCOMPARE(f.pixel(img, 1, 0), b);
        QCOMPARE(f.pixel(img, 2, 0), a);
        QCOMPARE(f.pixel(img, 3, 0), foco);
        QCOMPARE(f.pixel(img, 4, 0), a);
        // The current row writes in the highlight-text colour; a reserved column in window text.
        QVERIFY(f.cellHasColour(img, 3, 0, f.grid.palette().color(QPalette::HighlightedText)));
        // The grey column keeps its colour on the current row as well. Its text must then stay in
        // the normal text colour, which is why the next checks ask for one colour and exclude the
        // other.
        QCOMPARE(f.pixel(img, 3, 1), QColor(0x80, 0x80, 0x80));
        QVERIFY(f.cellHasColour(img, 3, 1, f.grid.palette().color(QPalette::Text)));
        QVERIFY(!f.cellHasColour(img, 3, 1, f.grid.palette().color(QPalette::HighlightedText)));
    }

    void reservedColumnColoursAreNeverOverridden_data()
    {
        QTest::addColumn<uint>("colour");
        QTest::addColumn<bool>("reserved");
        QTest::newRow("light grey") << uint(0xE9E9E9) << true;
        QTest::newRow("inactive caption") << uint(clInactiveCaption) << true;
        QTest::newRow("scroll bar") << uint(clScrollBar) << true;
        QTest::newRow("grey") << uint(0x808080) << true;
        // A colour outside the reserved ones gives way to the row colours: the green set on the
        // column must not appear in its cells.
        QTest::newRow("another colour") << uint(0x00FF00) << false;
        QTest::newRow("a system colour") << uint(clBtnFace) << false;
    }
    void reservedColumnColoursAreNeverOverridden()
    {
        QFETCH(uint, colour);
        QFETCH(bool, reserved);
        GridFixture f;
        f.grid.Columns().Clear();
        f.grid.Columns().Add(QStringLiteral("NOM_EMPL"));
        f.grid.Columns().Add(QStringLiteral("COD_EMPL")).SetColor(colour);
        f.ds.SetRecNo(2);
        f.show();
        const QImage img = f.image();
        // System colours are resolved through the grid's own palette, so the expected value
        // follows the desktop theme instead of being fixed.
        const QColor own = ColorToQColor(colour, f.grid.palette());
        const QColor foco = f.grid.palette().color(QPalette::Highlight);
        for (int row : {0, 1, 2}) {
            const QColor rowColour = row == 1 ? foco : QColor(Qt::white);   // records 1 and 3 are odd
            QCOMPARE(f.pixel(img, row, 1), reserved ? own : rowColour);
        }
        // The other column follows the rows.
        QCOMPARE(f.pixel(img, 1, 0), foco);
    }

    void colourLetters_data()
    {
        QTest::addColumn<bool>("porDefecto");
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QVariant>("color");
        QTest::addColumn<uint>("a");
        QTest::addColumn<uint>("b");
        QTest::addColumn<uint>("foco");
        // Starting from A=0x111111, B=0x222222, F=0x333333.
        QTest::newRow("A") << false << "A" << QVariant(0x0000FF) << 0x0000FFu << 0x222222u << 0x333333u;
        // The colour may come as a number or as a QColor. QColor(0, 128, 255) turns into 0 + 128 *
        // 256 + 255 * 65536 = 16744448.
        QTest::newRow("B from a QColor") << false << "B" << QVariant(QColor(0, 128, 255)) << 0x111111u << 16744448u << 0x333333u;
        QTest::newRow("F") << false << "F" << QVariant(uint(clInfoBk)) << 0x111111u << 0x222222u << uint(clInfoBk);
        // With the flag set, G gives both row colours clInfoBk, so the stripes vanish. The focus
        // colour stays, and the colour passed in is ignored.
        QTest::newRow("G off") << true << "G" << QVariant(0x0000FF) << uint(clInfoBk) << uint(clInfoBk) << 0x333333u;
        // With the flag clear, G brings back all three defaults; the empty variant shows that no
        // colour is needed for it.
        QTest::newRow("G defaults") << false << "G" << QVariant() << uint(clWhite) << uint(clInfoBk) << uint(clHighlight);
        QTest::newRow("other letter") << false << "X" << QVariant(0x0000FF) << 0x111111u << 0x222222u << 0x333333u;
    }
    void colourLetters()
    {
        QFETCH(bool, porDefecto);
        QFETCH(QString, letra);
        QFETCH(QVariant, color);
        QFETCH(uint, a);
        QFETCH(uint, b);
        QFETCH(uint, foco);
        GridFixture f;
        QCOMPARE(f.grid.ColorFilaA(), clWhite);
        QCOMPARE(f.grid.ColorFilaB(), clInfoBk);
        QCOMPARE(f.grid.ColorFoco(), clHighlight);
        // Three colours unlike the defaults are set first, so that a letter which touches more
        // than its own colour is noticed.
        f.grid.SetColorFilaA(0x111111);
        f.grid.SetColorFilaB(0x222222);
        f.grid.SetColorFoco(0x333333);
        f.grid.EstablecerColores(porDefecto, letra.at(0), color);
        QCOMPARE(f.grid.ColorFilaA(), a);
        QCOMPARE(f.grid.ColorFilaB(), b);
        QCOMPARE(f.grid.ColorFoco(), foco);
        // What the grid now paints: record 1 in A, record 2 in B (the current one is the 3rd).
        f.ds.SetRecNo(3);
        f.show();
        const QImage img = f.image();
        QCOMPARE(f.pixel(img, 0, 0), ColorToQColor(a, f.grid.palette()));
        QCOMPARE(f.pixel(img, 1, 0), ColorToQColor(b, f.grid.palette()));
        QCOMPARE(f.pixel(img, 2, 0), ColorToQColor(foco, f.grid.palette()));
    }

    void colourTexts()
    {
        QCOMPARE(ColorToString(clInfoBk), QStringLiteral("clInfoBk"));
        // A colour without a name is written as a dollar sign and eight hexadecimal digits, blue
        // before green before red. Constants such as clInfoBk keep their name.
        QCOMPARE(ColorToString(16744448), QStringLiteral("$00FF8000"));
        QCOMPARE(StringToColor(QStringLiteral("$00FBFBFB")), TColor(16514043));
        // Names are read without regard to case, and a text that is neither a name nor a number
        // throws instead of yielding some default colour.
        QCOMPARE(StringToColor(QStringLiteral("clhighlight")), clHighlight);
        QVERIFY_THROWS_EXCEPTION(EConvertError, StringToColor(QStringLiteral("azulito")));
        QCOMPARE(QColorToColor(QColor(0, 128, 255)), TColor(16744448));
    }

    void scrollingRepaintsTheWholeGrid()
    {
        GridFixture f(40);
        f.grid.Columns().Clear();
        f.grid.Columns().Add(QStringLiteral("NOM_EMPL"));
        f.show();
        // Rows keep the colour of their record when the view scrolls.
        f.grid.verticalScrollBar()->setValue(1);
        QImage img = f.image();
        // One step of the scroll bar hides a whole row, so row 1 is now at the top. It shows
        // record 2 and must keep colour B; colouring by position on screen would give it A.
        const int top = f.grid.rowAt(2);
        QCOMPARE(top, 1);
        QCOMPARE(f.pixel(img, 1, 0), f.grid.palette().color(QPalette::ToolTipBase));
        QCOMPARE(f.pixel(img, 2, 0), QColor(Qt::white));

        // A dataset scroll repaints the whole viewport at once.
        QRegion painted;
        // Adds up the areas of the paint events that reach the viewport. It returns false so that
        // each event still gets to the grid and the painting takes place.
        struct Spy : QObject {
            QRegion *region;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint)
                    *region += static_cast<QPaintEvent *>(e)->region();
                return false;
            }
        } spy;
        spy.region = &painted;
        // Paint events still waiting from the steps above have to be handled before the filter is
        // installed, or they would be counted as the effect of the dataset's move.
        QCoreApplication::processEvents();
        f.grid.viewport()->installEventFilter(&spy);
        f.ds.SetRecNo(3);
        QTRY_VERIFY(!painted.isEmpty());
        // Repainting just the old and the new current row would give a smaller rectangle than the
        // viewport and fail here.
        QCOMPARE(painted.boundingRect(), f.grid.viewport()->rect());
        QCOMPARE(f.grid.currentIndex().row(), 2);
        img = f.image();
        QCOMPARE(f.pixel(img, 2, 0), f.grid.palette().color(QPalette::Highlight));
        QCOMPARE(f.pixel(img, 1, 0), f.grid.palette().color(QPalette::ToolTipBase));
        QCOMPARE(f.pixel(img, 3, 0), f.grid.palette().color(QPalette::ToolTipBase));
    }

    void columnsTitlesAndDefaults()
    {
        GridFixture f;
        f.ds.FieldByName(QStringLiteral("EST_VIGE")).SetDisplayLabel(QStringLiteral("Estado"));
        // The label has changed since the grid was attached; the columns made from the fields are
        // expected to show it after the refresh.
        f.ds.Refresh();
        // Without a column list: every visible field with its label.
        QCOMPARE(f.grid.Columns().Count(), 3);
        QCOMPARE(f.grid.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Estado"));
        QVERIFY(!f.grid.Columns().Persistent());

        // Appending to them keeps them (the auditor's columns of a main grid).
        f.grid.Columns().Add(QStringLiteral("ACT_USUA"));
        // The first Add turns the three automatic columns into a fixed list and appends to it,
        // giving four. ACT_USUA is no field of this dataset, so its title is the name itself.
        QCOMPARE(f.grid.model()->columnCount(), 4);
        QCOMPARE(f.grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("COD_EMPL"));
        QCOMPARE(f.grid.model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("ACT_USUA"));
        QVERIFY(f.grid.Columns().Persistent());

        // A list of the screen's own.
        f.grid.Columns().Clear();
        TColumn &estado = f.grid.Columns().Add(QStringLiteral("EST_VIGE"));
        f.grid.Columns().Add(QStringLiteral("COD_EMPL")).SetTitleCaption(QStringLiteral("Código Empleado"));
        // A column whose field does not exist is allowed: it keeps its place in the grid and its
        // cells give an empty variant instead of an error.
        f.grid.Columns().Add(QStringLiteral("NO_EXISTE"));
        QCOMPARE(f.grid.model()->columnCount(), 3);
        QCOMPARE(f.grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Estado"));
        QCOMPARE(f.grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Código Empleado"));
        QCOMPARE(f.grid.model()->data(f.index(1, 0)).toString(), QStringLiteral("Inactivo"));
        QCOMPARE(f.grid.model()->data(f.index(1, 1)).toString(), QStringLiteral("20"));
        QCOMPARE(f.grid.model()->data(f.index(1, 2)), QVariant());
        // The reference returned by Add is used after two more columns were added, and the width
        // set through it must reach the view at once.
        estado.SetWidth(77);
        QCOMPARE(f.grid.columnWidth(0), 77);
        // Reopening keeps the screen's columns.
        f.ds.Close();
        f.ds.SetData(packet(6));
        QCOMPARE(f.grid.model()->columnCount(), 3);
        QCOMPARE(f.grid.Columns()[0].Width(), 77);
        f.grid.SetSelectedIndex(1);
        QCOMPARE(f.grid.SelectedField()->FieldName(), QStringLiteral("COD_EMPL"));
        // Drops the screen's list and builds the columns from the fields again, in the order of
        // the packet, so COD_EMPL is back in front.
        f.grid.Columns().RestoreDefaults();
        QCOMPARE(f.grid.model()->columnCount(), 3);
        QCOMPARE(f.grid.model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("COD_EMPL"));
    }

    void titlesLightUpOverLinks()
    {
        GridFixture f;
        f.show();
        // The field is given in lower case although the dataset calls it NOM_EMPL: links are
        // matched without regard to case.
        f.grid.CrearVinculos({QStringLiteral("nom_empl")}, {QStringLiteral("/opt/visor")});
        const TTitleFont black{clBlack, true, false};
        const TTitleFont link{clBlue, true, true};
        f.moveOverTitle(1);
        QCOMPARE(f.grid.Columns()[0].TitleFont(), black);
        QCOMPARE(f.grid.Columns()[1].TitleFont(), link);
        // The title font has to come out through the header roles of the model too, since the
        // header view draws from those.
        QCOMPARE(f.grid.model()->headerData(1, Qt::Horizontal, Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 255));
        QVERIFY(f.grid.model()->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().underline());
        // Editing the record keeps the columns made from the fields, titles included.
        f.ds.Edit();
        QCOMPARE(f.grid.Columns()[1].TitleFont(), link);
        f.ds.Cancel();
        // Moving to a title without a link must also put the one just left back to black, so all
        // three are checked.
        f.moveOverTitle(2);
        for (int c = 0; c < 3; ++c)
            QCOMPARE(f.grid.Columns()[c].TitleFont(), black);
    }

    void titlesStayPlainWithoutLinks()
    {
        GridFixture f;
        f.show();
        // Different numbers of names and targets: no links at all.
        f.grid.CrearVinculos({QStringLiteral("NOM_EMPL"), QStringLiteral("COD_EMPL")}, {QStringLiteral("/opt/visor")});
        // NOM_EMPL did have a target in the call above, but two names against one target cancel
        // the whole call, so even this title stays plain.
        f.moveOverTitle(1);
        QCOMPARE(f.grid.Columns()[1].TitleFont(), TTitleFont{});
        CapturedLaunches launched;
        f.clickTitle(1, Qt::RightButton);
        QCOMPARE(launched.launches, 0);
    }

    void rightClickOnALinkedTitle_data()
    {
        QTest::addColumn<int>("recNo");
        QTest::addColumn<bool>("nullValue");
        QTest::addColumn<QString>("clause");
        QTest::newRow("value") << 2 << false << "AND NOM_EMPL=E2";
        QTest::newRow("empty value") << 3 << true << "";
    }
    void rightClickOnALinkedTitle()
    {
        QFETCH(int, recNo);
        QFETCH(bool, nullValue);
        QFETCH(QString, clause);
        GridFixture f;
        f.show();
        f.ds.SetRecNo(recNo);
        // The null has to be posted before the click, so that the link reads it from a stored
        // record and not from an edit in progress.
        if (nullValue) {
            f.ds.Edit();
            f.ds.FieldByName(QStringLiteral("NOM_EMPL")).Clear();
            f.ds.Post();
        }
        // The target already carries a scrambled "E=1". The same number, 100, must be passed when
        // decoding below, or the text would not come back.
        const QString web = QStringLiteral("http://srv/rep.aspx?a=1&z=") + GridLinks::CodificarParametro(QStringLiteral("E=1"), 100);
        f.grid.CrearVinculos({QStringLiteral("NOM_EMPL")}, {QStringLiteral("\"/opt/zelta/visor\" -m")});
        // A second call adds to the links of the first: the title of NOM_EMPL still starts its
        // program afterwards.
        f.grid.CrearVinculos({QStringLiteral("EST_VIGE")}, {web});
        CapturedLaunches launched;

        f.clickTitle(1, Qt::RightButton);
        QCOMPARE(launched.launches, 1);
        QCOMPARE(launched.programa, QStringLiteral("/opt/zelta/visor"));
        // The clause is one argument, spaces included. For a null value it is an empty string that
        // is still passed, so the program gets two arguments in either case.
        QCOMPARE(launched.argumentos, (QStringList{QStringLiteral("-m"), clause}));

        // A web link: the clause goes into the scrambled parameter; the
        // address keeps the target's own text up to its lower-case marker.
        f.clickTitle(2, Qt::RightButton);
        QCOMPARE(launched.urls.size(), 1);
        const QString address = launched.urls.first().toString();
        const QString prefix = QStringLiteral("http://srv/rep.aspx?a=1&z=");
        QVERIFY2(address.startsWith(prefix), qPrintable(address));
        const QString state = recNo % 2 ? QStringLiteral("Activo") : QStringLiteral("Inactivo");
        // The old parameter is decoded, the clause is appended in quotes after an ampersand, and
        // the whole is scrambled again. The clause uses the shown text: record 2 gives E=1&"AND
        // EST_VIGE=Inactivo", not the stored I.
        QCOMPARE(GridLinks::DecodificarParametro(address.mid(prefix.size()), 100),
                 QStringLiteral("E=1&\"AND EST_VIGE=%1\"").arg(state));

        // Left clicks, modifiers and titles without links start nothing.
        f.clickTitle(1, Qt::LeftButton);
        f.clickTitle(1, Qt::RightButton, Qt::ShiftModifier);
        f.clickTitle(1, Qt::RightButton, Qt::ControlModifier);
        f.clickTitle(0, Qt::RightButton);
        // The count of 2 comes from the program and the web address started above, so none of the
        // last four clicks added to it.
        QCOMPARE(launched.launches, 2);
    }

    void linkTooLongForTheScramblerIsAnError()
    {
        GridFixture f;
        f.show();
        CaughtErrors errors;
        CapturedLaunches launched;
        // The 240 characters and the 18 of &"AND NOM_EMPL=E1" make 258, more than the 254 that the
        // message has to mention. The marker is an upper-case Z here, so both cases are accepted.
        f.grid.CrearVinculos({QStringLiteral("NOM_EMPL")},
                             {QStringLiteral("http://srv/r?Z=") + GridLinks::CodificarParametro(QString(240, QLatin1Char('p')), 100)});
        f.clickTitle(1, Qt::RightButton);
        QCOMPARE(launched.launches, 0);
        // The error arises inside the handling of a mouse event, so it is looked for in the
        // application's exception handler and not caught around the click.
        QCOMPARE(errors.messages.size(), 1);
        QVERIFY2(errors.messages.first().contains(QLatin1String("254")), qPrintable(errors.messages.first()));
    }

    void linkStartsARealProgramWithTheValueAsOneArgument()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("args.txt"));
        const QString script = dir.filePath(QStringLiteral("visor.sh"));
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The script writes one argument per line to a temporary name and renames it at the end,
        // so the result file appears only when complete. arg fills the three %1 places and leaves
        // printf's %s alone.
        file.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.tmp'\nmv '%1.tmp' '%1'\n")
                       .arg(out)
                       .toUtf8());
        // The script must be closed before it is run, because a system may refuse to execute a
        // file that is still open for writing.
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);

        GridFixture f;
        f.show();
        f.ds.Edit();
        // The value has spaces, quotes, something like an option and a letter outside ASCII. It
        // would break into several arguments if it were joined to the command text before that is
        // split.
        f.ds.FieldByName(QStringLiteral("NOM_EMPL")).SetAsString(QStringLiteral("Ana \"x\" --borrar Peña"));
        f.ds.Post();
        f.grid.CrearVinculos({QStringLiteral("NOM_EMPL")}, {script + QStringLiteral(" -m")});
        f.clickTitle(1, Qt::RightButton);
        // The program runs on its own after the click, so the test waits up to ten seconds for its
        // file instead of reading at once. No CapturedLaunches is used here, which leaves the real
        // starter in place.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), 10000);
        QFile result(out);
        QVERIFY(result.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(result.readAll()),
                 QStringLiteral("-m\nAND NOM_EMPL=Ana \"x\" --borrar Peña\n"));
    }

    void editingWritesTheField()
    {
        GridFixture f;
        f.grid.Columns().Clear();
        f.grid.Columns().Add(QStringLiteral("NOM_EMPL")).SetUpperCase(true);
        f.grid.Columns().Add(QStringLiteral("EST_VIGE")).SetPickList({QStringLiteral("Activo"), QStringLiteral("Inactivo")});
        f.grid.Columns().Add(QStringLiteral("COD_EMPL"));
        f.show();

        // Typed text, upper-cased by the column.
        f.grid.setFocus();
        f.grid.setCurrentIndex(f.index(1, 0));
        QCOMPARE(f.ds.RecNo(), 2);
        // The first key both opens the editor and counts as its first letter, replacing the old
        // name; the rest is typed into the widget that now has the focus.
        QTest::keyClick(&f.grid, 'p');
        QWidget *editor = QApplication::focusWidget();
        QTest::keyClicks(editor, QStringLiteral("erez"));
        QVERIFY(qobject_cast<QLineEdit *>(editor));
        // The ñ is sent as an event that carries its own text, and it has to be upper-cased like
        // the plain letters.
        QKeyEvent enie(QEvent::KeyPress, Qt::Key_Ntilde, Qt::NoModifier, QStringLiteral("ñ"));
        QApplication::sendEvent(editor, &enie);
        QCOMPARE(qobject_cast<QLineEdit *>(editor)->text(), QStringLiteral("PEREZÑ"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();   // the delegate commits on the next turn
        // Return writes the text to the field but does not post: the record stays in edit state
        // until Post is called.
        QCOMPARE(f.ds.State(), dsEdit);
        QCOMPARE(f.ds.FieldByName(QStringLiteral("NOM_EMPL")).AsString(), QStringLiteral("PEREZÑ"));
        f.ds.Post();

        // A pick list writes the chosen entry through the field's text.
        QLineEdit *pick = f.openEditor(1, 1);
        auto *box = qobject_cast<QComboBox *>(f.grid.indexWidget(f.index(1, 1)));
        QVERIFY(box && pick);
        QCOMPARE(box->count(), 2);
        QCOMPARE(box->currentText(), QStringLiteral("Inactivo"));
        // Entry 0 is "Activo". The field receives that text and its OnSetText stores A, so the
        // list needs to know nothing of the stored letters.
        box->setCurrentIndex(0);
        QTest::keyClick(pick, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(f.ds.FieldByName(QStringLiteral("EST_VIGE")).AsString(), QStringLiteral("A"));
        f.ds.Post();

        // A refused value reaches the application's handler and changes nothing.
        CaughtErrors errors;
        QLineEdit *code = f.openEditor(1, 2);
        QVERIFY(code);
        code->setText(QStringLiteral("abc"));
        QTest::keyClick(code, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(errors.messages.size(), 1);
        QVERIFY2(errors.messages.first().contains(QLatin1String("abc")), qPrintable(errors.messages.first()));
        // The field still holds the code of record 2, so the conversion failed before anything was
        // written.
        QCOMPARE(f.ds.FieldByName(QStringLiteral("COD_EMPL")).AsInteger(), 20);

        // The key-press handler drops or changes typed characters.
        f.ds.Cancel();
        f.grid.OnKeyPress = [](QObject *, QChar &key) {
            if (key == QLatin1Char('-'))
                key = QChar();
            else if (key == QLatin1Char('o'))
                key = QLatin1Char('0');
        };
        // Of the four characters typed, the handler drops the hyphen by making it null and turns
        // the letter o into a zero, which leaves 105.
        QLineEdit *typed = f.openEditor(2, 2);
        QVERIFY(typed);
        typed->clear();
        QTest::keyClicks(typed, QStringLiteral("1-o5"));
        QCOMPARE(typed->text(), QStringLiteral("105"));
        f.grid.OnKeyPress = nullptr;
        // Escape closes the editor without writing 105 to the record.
        QTest::keyClick(typed, Qt::Key_Escape);
        QCoreApplication::processEvents();

        // An editor that only showed the value leaves the record alone.
        f.ds.Cancel();
        QLineEdit *shown = f.openEditor(2, 2);
        QVERIFY(shown);
        QTest::keyClick(shown, Qt::Key_Return);
        QCoreApplication::processEvents();
        // Return on unchanged text must not put the dataset into edit state, or merely looking at
        // a cell would leave a change to post.
        QCOMPARE(f.ds.State(), dsBrowse);
    }

    // A date that does not exist is the same conversion error, with the same
    // text, whether the field refuses it directly or through a cell.
    void badDateInACellIsAConversionError()
    {
        TClientDataSet ds;
        ds.SetName(QStringLiteral("QryBpSindv"));
        ds.AddField(QStringLiteral("FEC_INIC"), TFieldType::ftDate).SetDisplayLabel(QStringLiteral("Fecha Inicial"));
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName(QStringLiteral("FEC_INIC")).SetAsString(QStringLiteral("01/02/2020"));
        ds.Post();
        TDataSource source(&ds);
        TZeltaDBgrid grid;
        grid.SetDataSource(&source);
        grid.resize(420, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));

        QString fieldClass, fieldMessage;
        ds.Edit();
        // The field is tried directly first, and its class and message become the expected result
        // for the cell. If nothing is thrown, fieldClass stays empty and the comparison below
        // fails.
        try {
            ds.FieldByName(QStringLiteral("FEC_INIC")).SetText(QStringLiteral("31/02/2020"));
        } catch (const Exception &e) {
            fieldClass = QString::fromLatin1(e.className());
            fieldMessage = e.message();
        }
        // Leaves edit state, so that the attempt through the cell starts from the stored date and
        // not from the remains of this one.
        ds.Cancel();
        QCOMPARE(fieldClass, QStringLiteral("EConvertError"));

        CaughtErrors errors;
        const QModelIndex cell = grid.model()->index(0, 0);
        grid.setFocus();
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        QWidget *w = grid.indexWidget(cell);
        QLineEdit *edit = qobject_cast<QLineEdit *>(w);
        if (!edit && w)
            edit = w->findChild<QLineEdit *>();
        QVERIFY(edit);
        edit->setText(QStringLiteral("31/02/2020"));
        QTest::keyClick(edit, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(errors.classes, QStringList{QStringLiteral("EConvertError")});
        // Comparing whole lists also proves that the error was reported exactly once.
        QCOMPARE(errors.messages, QStringList{fieldMessage});
        QCOMPARE(ds.FieldByName(QStringLiteral("FEC_INIC")).AsString(), QStringLiteral("01/02/2020"));
    }

    // The ellipsis editor of a date column fits its cell, the button inside
    // the cell's right edge, whatever the column's width.
    void ellipsisEditorFitsItsCell_data()
    {
        QTest::addColumn<int>("width");
        // At 36 pixels the two widgets cannot have their usual widths, so the editor has to shrink
        // the text part instead of pushing the button out of the cell.
        QTest::newRow("narrower than a line edit and the button") << 36;
        QTest::newRow("narrow") << 60;
        QTest::newRow("as wide as a date") << 90;
        QTest::newRow("wide") << 200;
    }
    void ellipsisEditorFitsItsCell()
    {
        QFETCH(int, width);
        TClientDataSet ds;
        ds.AddField(QStringLiteral("FEC_INIC"), TFieldType::ftDate);
        ds.CreateDataSet();
        ds.Append();
        ds.FieldByName(QStringLiteral("FEC_INIC")).SetAsString(QStringLiteral("01/02/2020"));
        ds.Post();
        TDataSource source(&ds);
        TZeltaDBgrid grid;
        grid.SetDataSource(&source);
        grid.Columns().Clear();
        TColumn &fecha = grid.Columns().Add(QStringLiteral("FEC_INIC"));
        fecha.SetButtonStyle(cbsEllipsis);
        fecha.SetWidth(width);
        grid.resize(420, 200);
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        const QModelIndex cell = grid.model()->index(0, 0);
        grid.setFocus();
        grid.setCurrentIndex(cell);
        grid.edit(cell);
        QWidget *editor = grid.indexWidget(cell);
        QVERIFY(editor);
        // The button is found by its object name, so renaming it in the grid would break this test
        // and the one for the button's event.
        auto *button = editor->findChild<QToolButton *>(QStringLiteral("BotonElipsis"));
        QVERIFY(button);
        // Lets pending layout work finish; before that the button and the line edit may not have
        // their final places.
        QCoreApplication::processEvents();
        const QRect cellRect = grid.visualRect(cell);
        // The button's position counts from its parent, so it is mapped to the viewport, the same
        // origin that visualRect uses.
        const QRect buttonRect(button->mapTo(grid.viewport(), QPoint(0, 0)), button->size());
        QVERIFY2(cellRect.contains(buttonRect),
                 qPrintable(QStringLiteral("cell %1,%2 %3x%4, button %5,%6 %7x%8")
                                .arg(cellRect.x()).arg(cellRect.y()).arg(cellRect.width()).arg(cellRect.height())
                                .arg(buttonRect.x()).arg(buttonRect.y()).arg(buttonRect.width())
                                .arg(buttonRect.height())));
        QVERIFY(button->isVisible());
        auto *edit = editor->findChild<QLineEdit *>();
        QVERIFY(edit);
        QVERIFY(edit->width() > 0);
        // right() is the last pixel inside a rectangle: an edit 20 wide at x 0 ends at 19, and a
        // button starting at 20 passes. They may touch but not overlap.
        QVERIFY(QRect(edit->mapTo(grid.viewport(), QPoint(0, 0)), edit->size()).right() < buttonRect.left());
    }

    void pendingTextIsPostedByAScroll()
    {
        GridFixture f;
        f.show();
        QLineEdit *edit = f.openEditor(0, 1);
        QVERIFY(edit);
        edit->setText(QStringLiteral("Nuevo"));
        // No Return is pressed: moving the dataset must itself fetch the text from the open
        // editor, write it to the field and post the record before it goes to record 2.
        f.ds.Next();
        QCOMPARE(f.ds.RecNo(), 2);
        QCOMPARE(f.ds.State(), dsBrowse);
        f.ds.First();
        QCOMPARE(f.ds.FieldByName(QStringLiteral("NOM_EMPL")).AsString(), QStringLiteral("Nuevo"));
        // One changed record, so the text was posted once and the record moved to was left alone.
        QCOMPARE(f.ds.ChangeCount(), 1);
    }

    void readOnlyColumnsAndGrids()
    {
        GridFixture f;
        f.grid.Columns().Clear();
        TColumn &code = f.grid.Columns().Add(QStringLiteral("COD_EMPL"));
        code.SetReadOnly(true);
        code.SetColor(clGrisSoloLectura);
        f.grid.Columns().Add(QStringLiteral("NOM_EMPL"));
        f.show();
        QVERIFY(!(f.grid.model()->flags(f.index(0, 0)) & Qt::ItemIsEditable));
        QVERIFY(f.grid.model()->flags(f.index(0, 1)) & Qt::ItemIsEditable);
        // The flags only keep views from opening an editor. The model has to refuse a direct write
        // as well.
        QVERIFY(!f.grid.model()->setData(f.index(0, 0), QStringLiteral("99")));
        f.grid.setFocus();
        f.grid.setCurrentIndex(f.index(0, 0));
        QTest::keyClicks(&f.grid, QStringLiteral("5"));
        // Typing on a read-only cell opens no editor and, as the next checks show, does not put
        // the record into edit state.
        QVERIFY(!f.grid.indexWidget(f.index(0, 0)));
        QCOMPARE(f.ds.State(), dsBrowse);
        QCOMPARE(f.ds.FieldByName(QStringLiteral("COD_EMPL")).AsInteger(), 10);
        // The read-only colour is painted as 0xE9E9E9, one of the reserved greys, so it shows in
        // row 1 where colour B would otherwise be.
        QCOMPARE(f.pixel(f.image(), 1, 0), QColor(0xE9, 0xE9, 0xE9));

        // The grid's own flag goes over its columns: NOM_EMPL was editable a moment ago and no
        // longer is.
        f.grid.SetReadOnly(true);
        QVERIFY(!(f.grid.model()->flags(f.index(0, 1)) & Qt::ItemIsEditable));
    }

    void ellipsisButtonFiresTheGridEvent()
    {
        GridFixture f;
        f.grid.Columns().Clear();
        f.grid.Columns().Add(QStringLiteral("COD_EMPL")).SetButtonStyle(cbsEllipsis);
        f.grid.Columns().Add(QStringLiteral("NOM_EMPL"));
        QStringList seen;
        // The handler writes the field, as a lookup does.
        f.grid.OnEditButtonClick = [&](QObject *sender) {
            auto *grid = qobject_cast<TZeltaDBgrid *>(sender);
            // Notes what the handler finds in the field at the moment it is called, before it
            // writes its own value.
            seen << grid->SelectedField()->FieldName() + QLatin1Char('=') + grid->SelectedField()->AsString();
            grid->DataSet()->Edit();
            grid->SelectedField()->SetAsInteger(777);
        };
        f.show();
        QLineEdit *edit = f.openEditor(2, 0);
        QVERIFY(edit);
        edit->setText(QStringLiteral("31"));
        auto *button = f.grid.indexWidget(f.index(2, 0))->findChild<QToolButton *>(QStringLiteral("BotonElipsis"));
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // The record held 30 and 31 was only typed, so the editor's text has to be written to the
        // field before the event is fired. A handler would otherwise look up the old value.
        QCOMPARE(seen, QStringList{QStringLiteral("COD_EMPL=31")});
        QCOMPARE(f.ds.FieldByName(QStringLiteral("COD_EMPL")).AsInteger(), 777);
        // The editor may be closed or still open after the click. If it is open it must show 777,
        // since a leftover 31 would overwrite the handler's value when committed.
        if (QWidget *open = f.grid.indexWidget(f.index(2, 0)))
            QCOMPARE(open->findChild<QLineEdit *>()->text(), QStringLiteral("777"));
    }

    void mouseAndKeysMoveTheDataSet()
    {
        GridFixture f(4);
        f.show();
        QTest::mouseClick(f.grid.viewport(), Qt::LeftButton, {}, f.cellPoint(2, 1));
        QCOMPARE(f.ds.RecNo(), 3);
        QCOMPARE(f.grid.currentIndex().row(), 2);
        f.grid.setFocus();
        QTest::keyClick(&f.grid, Qt::Key_Down);
        QCOMPARE(f.ds.RecNo(), 4);
        // Down on the last record starts a new one.
        QTest::keyClick(&f.grid, Qt::Key_Down);
        // The new record takes a row of its own after the four existing ones, index 4, and its row
        // header shows an asterisk.
        QCOMPARE(f.ds.State(), dsInsert);
        QCOMPARE(f.grid.currentIndex().row(), 4);
        QCOMPARE(f.grid.model()->headerData(4, Qt::Vertical).toString(), QStringLiteral("*"));
        // Leaving the untouched new record drops it.
        QTest::keyClick(&f.grid, Qt::Key_Up);
        QCOMPARE(f.ds.State(), dsBrowse);
        // The count is still 4, so the empty record was cancelled and not posted.
        QCOMPARE(f.ds.RecordCount(), 4);
        QCOMPARE(f.ds.RecNo(), 4);

        // A key handler may drop keys.
        f.grid.OnKeyDown = [](QObject *, int &key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_Up)
                key = 0;
        };
        QTest::keyClick(&f.grid, Qt::Key_Up);
        QCOMPARE(f.ds.RecNo(), 4);
    }

    void paintingReadsOnlyVisibleRows()
    {
        GridFixture f(100000);
        int reads = 0;
        // The grid asks this event for each text it shows, so the counter tells how many cells of
        // the column were read, whatever part of the grid asked for them.
        f.ds.FieldByName(QStringLiteral("NOM_EMPL")).OnGetText = [&reads](TField &field, QString &text, bool) {
            ++reads;
            text = field.AsString();
        };
        f.show();
        // Whole rows that fit plus two for those cut off at the top and bottom: a viewport 230
        // high with rows of 30 gives 7 + 2 = 9, and so a limit of 18 reads per step below.
        const int visible = f.grid.viewport()->height() / f.grid.rowHeight(0) + 2;
        for (int step = 0; step < 3; ++step) {
            reads = 0;
            // The three steps go to the start, the middle and the end of the scroll range, because
            // a cost that grows with the distance from the first row would not show at the top.
            f.grid.verticalScrollBar()->setValue(f.grid.verticalScrollBar()->maximum() * step / 2);
            f.image();
            // The lower bound matters too: no reads at all would mean that nothing was painted and
            // the upper bound proved nothing. Twice the visible rows leaves room for a second
            // pass.
            QVERIFY2(reads > 0 && reads <= visible * 2, qPrintable(QString::number(reads)));
        }
        reads = 0;
        f.ds.Last();
        f.image();
        QCOMPARE(f.grid.currentIndex().row(), 99999);
        // Moving the dataset changes the current row and scrolls the view, so one more pass is
        // allowed than for scrolling alone. The limit stays far from the 100000 records.
        QVERIFY2(reads > 0 && reads <= visible * 3, qPrintable(QString::number(reads)));
    }
};

// Creates a full QApplication, which widgets need, so this test has to run where a window can be
// shown.
QTEST_MAIN(TestZeltaDBgrid)
#include "tst_zeltadbgrid.moc"
