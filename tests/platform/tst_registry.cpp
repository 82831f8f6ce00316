// The current user's registry store and the class registry in it, on a real
// file in a temporary data root.
#include "platform/Exceptions.h"
#include "platform/Registry.h"

#include "TempRoot.h"

#include <QtTest>

#include <limits>

namespace {

// The message of the ERegistryException `f` raises; a failure when none.
template <typename F>
QString registryError(F f)
{
    // Only ERegistryException is turned into a text. An exception of another type leaves this
    // helper and is not mistaken for the expected one.
    try {
        f();
    } catch (const ERegistryException &e) {
        return e.message();
    }
    // The marker differs from the messages the tests expect, so a call that raises nothing fails
    // the comparison and shows this text as the actual value.
    return QStringLiteral("<no ERegistryException>");
}

} // namespace

// Each test makes its own TempRoot and then one or more TRegistry objects on the file below it, so
// no test depends on what another one wrote. Most write through one object and read through a
// second or straight from the file, which proves that the data went through the store and not
// through the memory of one object.
class TstRegistry : public QObject {
    Q_OBJECT
private slots:
    void storeIsOneFileUnderTheRoot();
    void openWithoutCreating();
    void keysWithAndWithoutLeadingBackslash_data();
    void keysWithAndWithoutLeadingBackslash();
    void keyPathsStartAtTheRoot();
    void valuesRoundTrip();
    void missingAndMistypedValues();
    void handEditedStore();
    void refusesWhatTheStoreCannotHold();
    void deleteKeysAndValues();
    void launchTokenIsUsedOnce();
    void otherWritersAreSeen();
    void classRegistry();
    void guidTexts_data();
    void guidTexts();
};

void TstRegistry::storeIsOneFileUnderTheRoot()
{
    // Declared before the TRegistry in each test: locals are destroyed in reverse order, so the
    // store object is gone before the root it works in.
    TempRoot root;
    TRegistry reg;
    QCOMPARE(reg.FileName(), root.path() + QStringLiteral("/registry.ini"));
    QVERIFY(reg.OpenKey(QStringLiteral("\\SOFTWARE\\ZELTA\\ZAzOredo"), true));
    reg.WriteInteger(QStringLiteral("HANDLE"), 42);
    reg.WriteString(QStringLiteral("ADMON"), QStringLiteral("TFrmAdmon"));
    // The file is read while `reg` is still open, so each write has to be on disk when it returns.
    // The bytes fix the format: a section named without its leading backslash, values in writing
    // order, texts in quotes and integers as eight lower-case hex digits (42 is 0000002a).
    QCOMPARE(root.read(QStringLiteral("registry.ini")),
             QByteArray("[SOFTWARE\\ZELTA\\ZAzOredo]\nHANDLE=dword:0000002a\nADMON=\"TFrmAdmon\"\n"));
}

void TstRegistry::openWithoutCreating()
{
    TempRoot root;
    TRegistry reg;
    QVERIFY(!reg.OpenKey(QStringLiteral("DuRuzOdudAzi"), false));
    // A failed open on a fresh object leaves it with no key open, which shows as an empty path.
    QCOMPARE(reg.CurrentPath(), QString());
    QVERIFY(!QFile::exists(reg.FileName())); // a failed open writes nothing
    QVERIFY(reg.OpenKey(QStringLiteral("DuRuzOdudAzi"), true));
    QCOMPARE(reg.CurrentPath(), QStringLiteral("DuRuzOdudAzi"));
    // Closing first makes the checks that follow depend on the stored key and not on the one held
    // open.
    reg.CloseKey();
    // Created without values, it exists from now on.
    QVERIFY(reg.KeyExists(QStringLiteral("duruzodudazi")));
    // A new object knows the key only from the file. The leading backslash and the other case must
    // not matter, and with `false` the open cannot create the key itself.
    QVERIFY(TRegistry().OpenKey(QStringLiteral("\\DURUZODUDAZI"), false));
}

// Each row names the same key in two spellings, one to write with and one to read with. In these
// literals `\\` is one backslash, so the last row writes a path with two backslashes in the
// middle.
void TstRegistry::keysWithAndWithoutLeadingBackslash_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("read");
    QTest::newRow("leading backslash") << "\\SOFTWARE\\ZELTA" << "SOFTWARE\\ZELTA";
    QTest::newRow("without it") << "SOFTWARE\\ZELTA" << "\\SOFTWARE\\ZELTA";
    QTest::newRow("trailing backslash, other case") << "\\SOFTWARE\\ZELTA\\" << "software\\Zelta";
    QTest::newRow("doubled backslashes") << "SOFTWARE\\\\ZELTA" << "\\SOFTWARE\\ZELTA\\";
}

void TstRegistry::keysWithAndWithoutLeadingBackslash()
{
    QFETCH(QString, written);
    QFETCH(QString, read);
    TempRoot root;
    TRegistry writer;
    // The writer stays open for the whole test, so the reader sees the value without waiting for a
    // close.
    QVERIFY(writer.OpenKey(written, true));
    writer.WriteString(QStringLiteral("VINCULOS"), QStringLiteral("Sindicatos"));
    TRegistry reader;
    QVERIFY(reader.KeyExists(read));
    QVERIFY(reader.OpenKey(read, false));
    // The value was written as VINCULOS: value names ignore case just as key names do.
    QCOMPARE(reader.ReadString(QStringLiteral("vinculos")), QStringLiteral("Sindicatos"));
    // Whatever spelling was written, the file holds one section, without outer or doubled
    // backslashes and in the case of the writer.
    QCOMPARE(TIniFile(writer.FileName()).ReadSections(), QStringList(QStringLiteral("SOFTWARE\\ZELTA")));
}

// Paths are absolute with or without the leading backslash; there is no opening relative to the
// current key. The test also fixes how parents exist and how GetKeyNames lists children.
void TstRegistry::keyPathsStartAtTheRoot()
{
    TempRoot root;
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\SOFTWARE\\ZELTA"), true));
    // Opening with another key open does not go below it.
    QVERIFY(reg.OpenKey(QStringLiteral("ZAzOredo"), true));
    QCOMPARE(reg.CurrentPath(), QStringLiteral("ZAzOredo"));
    // Creates a third key, separate from the top-level ZAzOredo opened just before, although the
    // last name is the same.
    QVERIFY(reg.OpenKey(QStringLiteral("SOFTWARE\\ZELTA\\ZAzOredo"), true));
    QVERIFY(!reg.OpenKey(QStringLiteral("Nada"), false));
    QCOMPARE(reg.CurrentPath(), QStringLiteral("SOFTWARE\\ZELTA\\ZAzOredo")); // a failed open keeps the key
    QVERIFY(!reg.KeyExists(QStringLiteral("SOFTWARE\\ZELTA\\ZAzOredo\\ZAzOredo")));
    // SOFTWARE was not created by itself. The open succeeds without creating because keys exist
    // below it.
    QVERIFY(reg.OpenKey(QStringLiteral("\\SOFTWARE"), false));
    // Two stored keys start with SOFTWARE\ZELTA, yet the name comes once, and only the direct
    // child is listed, not ZELTA\ZAzOredo.
    QCOMPARE(reg.GetKeyNames(), QStringList(QStringLiteral("ZELTA")));
    // A parent that was never created itself exists through its children.
    reg.CloseKey();
    QVERIFY(reg.OpenKey(QStringLiteral("A\\B\\C"), true));
    QVERIFY(reg.KeyExists(QStringLiteral("A")));
    QVERIFY(reg.KeyExists(QStringLiteral("\\a\\b")));
    // Existence runs upwards only: A\B\C makes A and A\B exist, but nothing below itself.
    QVERIFY(!reg.KeyExists(QStringLiteral("A\\B\\C\\D")));
    QVERIFY(!reg.KeyExists(QStringLiteral("A\\BC"))); // a prefix of a name is not a parent
    reg.CloseKey();
    // With no key open the names are those at the root, each once and in the order they first
    // entered the store; sorting would have put A first.
    QCOMPARE(reg.GetKeyNames(), QStringList({QStringLiteral("SOFTWARE"), QStringLiteral("ZAzOredo"), QStringLiteral("A")}));
}

// Whatever is written must come back unchanged through another object, including texts that
// collide with the file's own syntax.
void TstRegistry::valuesRoundTrip()
{
    TempRoot root;
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\SOFTWARE\\ZELTA\\ZAzOredo"), true));
    // Chosen to upset a line format: outer blanks that trimming would eat, quotes inside the
    // quoting, an empty text, letters outside ASCII, and the characters that separate names,
    // comments and sections. The last is a lone quote.
    const QStringList texts = {QStringLiteral("  spaced  "), QStringLiteral("\"quoted\""), QString(),
                               QStringLiteral("Unión ñ"), QStringLiteral("a=b;c [d]"), QStringLiteral("\"")};
    for (int i = 0; i < texts.size(); ++i)
        reg.WriteString(QStringLiteral("S%1").arg(i), texts[i]);
    // Negative numbers and both ends of the int range must survive the trip through the
    // hexadecimal form.
    const QList<int> numbers = {0, -1, 1030, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (int i = 0; i < numbers.size(); ++i)
        reg.WriteInteger(QStringLiteral("N%1").arg(i), numbers[i]);
    // The empty name is a valid one: it holds the key's default value and counts among the value
    // names.
    reg.WriteString(QString(), QStringLiteral("default value"));

    TRegistry other;
    // Key and value names are given in lower case here while they were written in upper case.
    QVERIFY(other.OpenKey(QStringLiteral("software\\zelta\\zazoredo"), false));
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(other.ReadString(QStringLiteral("s%1").arg(i)), texts[i]);
    for (int i = 0; i < numbers.size(); ++i)
        QCOMPARE(other.ReadInteger(QStringLiteral("n%1").arg(i)), numbers[i]);
    QCOMPARE(other.ReadString(QString()), QStringLiteral("default value"));
    QVERIFY(other.ValueExists(QStringLiteral("S2"))); // an empty text is a value
    QVERIFY(other.ValueExists(QString()));
    // Six texts, five numbers and the default value make twelve names.
    QCOMPARE(other.GetValueNames().size(), texts.size() + numbers.size() + 1);
    QVERIFY(other.GetValueNames().contains(QString()));

    // Rewriting keeps one line per value.
    reg.WriteInteger(QStringLiteral("n2"), 7);
    QCOMPARE(other.ReadInteger(QStringLiteral("N2")), 7);
    QCOMPARE(other.GetValueNames().size(), texts.size() + numbers.size() + 1);
}

// The two readers differ on a missing value: ReadString answers an empty text while ReadInteger
// raises. A value of the other type raises in both, with a message of its own.
void TstRegistry::missingAndMistypedValues()
{
    TempRoot root;
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("\\SOFTWARE\\ZELTA\\ZAzOredo"), true));
    reg.WriteString(QStringLiteral("ADMON"), QStringLiteral("12"));
    reg.WriteInteger(QStringLiteral("HANDLE"), 5);

    QCOMPARE(reg.ReadString(QStringLiteral("NADA")), QString());
    QCOMPARE(registryError([&] { reg.ReadInteger(QStringLiteral("NADA")); }),
             QStringLiteral("Failed to get data for 'NADA'"));
    // A text that looks like a number is still a text.
    QCOMPARE(registryError([&] { reg.ReadInteger(QStringLiteral("ADMON")); }),
             QStringLiteral("Invalid data type for 'ADMON'"));
    QCOMPARE(registryError([&] { reg.ReadString(QStringLiteral("HANDLE")); }),
             QStringLiteral("Invalid data type for 'HANDLE'"));

    // Both values still exist in the file; they are just out of reach while no key is open, and
    // the reads behave as for a missing value.
    reg.CloseKey(); // the root holds no values
    QCOMPARE(reg.ReadString(QStringLiteral("ADMON")), QString());
    QVERIFY(!reg.ValueExists(QStringLiteral("ADMON")));
    QCOMPARE(registryError([&] { reg.ReadInteger(QStringLiteral("HANDLE")); }),
             QStringLiteral("Failed to get data for 'HANDLE'"));
}

// A store typed by hand is read leniently where the meaning is clear and refused value by value
// where it is not.
void TstRegistry::handEditedStore()
{
    TempRoot root;
    // The file is in place before the TRegistry is made. It varies blanks around the equals sign,
    // the case of the type word, the number of digits and the quoting, and ends in a line with no
    // equals sign, which must not spoil the values before it.
    root.write(QStringLiteral("registry.ini"), "[SOFTWARE\\ZELTA\\ZAzOredo]\n"
                                               "HANDLE = DWORD:FF \n"
                                               "ADMON=plain text\n"
                                               "BAD=dword:xyz\n"
                                               "HUGE=dword:123456789\n"
                                               "garbage line\n");
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("SOFTWARE\\ZELTA\\ZAzOredo"), false));
    // FF without padding is 15 * 16 + 15 = 255.
    QCOMPARE(reg.ReadInteger(QStringLiteral("handle")), 255);
    // Without quotes and without the dword mark, the rest of the line is taken as a text.
    QCOMPARE(reg.ReadString(QStringLiteral("ADMON")), QStringLiteral("plain text"));
    QCOMPARE(registryError([&] { reg.ReadInteger(QStringLiteral("BAD")); }),
             QStringLiteral("Invalid data type for 'BAD'"));
    // Nine hex digits do not fit in 32 bits: 123456789 is 4886718345, above the largest dword,
    // 4294967295. It must be refused, not cut to its low digits.
    QCOMPARE(registryError([&] { reg.ReadInteger(QStringLiteral("HUGE")); }),
             QStringLiteral("Invalid data type for 'HUGE'"));
}

// Names and texts that would change the structure of the file are rejected before anything is
// written.
void TstRegistry::refusesWhatTheStoreCannotHold()
{
    TempRoot root;
    TRegistry reg;
    // No key is open yet, and the root holds no values, so there is nowhere to write.
    QVERIFY(registryError([&] { reg.WriteString(QStringLiteral("X"), QStringLiteral("y")); })
                .startsWith(QStringLiteral("Failed to set data for 'X'")));
    QVERIFY(reg.OpenKey(QStringLiteral("K"), true));
    // Taken after the key is created, since creating it changes the file; from here on the bytes
    // must stay the same.
    const QByteArray before = root.read(QStringLiteral("registry.ini"));
    // Written as it is, this text would end its line and start a section called Other with a value
    // of its own.
    QVERIFY(registryError([&] { reg.WriteString(QStringLiteral("X"), QStringLiteral("a\n[Other]\nb=1")); })
                .startsWith(QStringLiteral("Failed to set data for 'X'")));
    // The first equals sign ends the name, so this one would be read back as a value called a.
    QVERIFY(registryError([&] { reg.WriteInteger(QStringLiteral("a=b"), 1); })
                .startsWith(QStringLiteral("Failed to set data for 'a=b'")));
    // A line that begins with a bracket reads as a section header.
    QVERIFY(registryError([&] { reg.WriteInteger(QStringLiteral("[a]"), 1); })
                .startsWith(QStringLiteral("Failed to set data")));
    // Blanks around names are dropped on reading, as the hand-edited store shows, so this name
    // could not be found again.
    QVERIFY(registryError([&] { reg.WriteInteger(QStringLiteral(" a"), 1); })
                .startsWith(QStringLiteral("Failed to set data")));
    // The bracket would close the section header too early.
    QVERIFY(registryError([&] { reg.OpenKey(QStringLiteral("\\bad]key"), true); })
                .startsWith(QStringLiteral("Failed to create key")));
    // None of the refused calls may leave a partial line or an extra section behind.
    QCOMPARE(root.read(QStringLiteral("registry.ini")), before);
}

void TstRegistry::deleteKeysAndValues()
{
    TempRoot root;
    TRegistry reg;
    // Two keys under ZELTA at different depths, and a sibling whose name merely starts with the
    // same letters.
    for (const char *key : {"\\SOFTWARE\\ZELTA\\ZAzOredo", "\\SOFTWARE\\ZELTA\\Otro\\Sub", "\\SOFTWARE\\ZELTAX"}) {
        QVERIFY(reg.OpenKey(QString::fromLatin1(key), true));
        reg.WriteInteger(QStringLiteral("V"), 1);
        reg.CloseKey();
    }
    QVERIFY(reg.OpenKey(QStringLiteral("\\SOFTWARE\\ZELTA\\ZAzOredo"), false));
    QVERIFY(reg.DeleteValue(QStringLiteral("v")));
    // The result tells whether something was removed, so the second call on the same name answers
    // false without raising.
    QVERIFY(!reg.DeleteValue(QStringLiteral("v")));
    QVERIFY(!reg.ValueExists(QStringLiteral("V")));
    reg.CloseKey();

    // ZELTA exists only through its children; deleting it takes everything below it, at whatever
    // depth.
    QVERIFY(reg.DeleteKey(QStringLiteral("\\software\\zelta")));
    QVERIFY(!reg.KeyExists(QStringLiteral("SOFTWARE\\ZELTA")));
    QVERIFY(!reg.KeyExists(QStringLiteral("SOFTWARE\\ZELTA\\Otro\\Sub")));
    QVERIFY(reg.KeyExists(QStringLiteral("SOFTWARE\\ZELTAX"))); // a name that only starts alike stays
    QVERIFY(!reg.DeleteKey(QStringLiteral("\\SOFTWARE\\ZELTA")));
    // Looks past KeyExists at the file itself: no section of the deleted tree remains.
    QCOMPARE(TIniFile(reg.FileName()).ReadSections(), QStringList(QStringLiteral("SOFTWARE\\ZELTAX")));
}

// The token passes from one program to the next through the store, and the reader blanks it so
// that a later start finds nothing.
void TstRegistry::launchTokenIsUsedOnce()
{
    TempRoot root;
    {
        // The inner block destroys the writer before the reader is made, so the token can arrive
        // only through the file.
        TRegistry menu; // the suite's menu leaves a token
        QVERIFY(menu.OpenKey(QStringLiteral("DuRuzOdudAzi"), true));
        menu.WriteString(QStringLiteral("CusVerZ"), QStringLiteral("T-123"));
    }
    TRegistry reg;
    QVERIFY(reg.OpenKey(QStringLiteral("DuRuzOdudAzi"), false));
    QCOMPARE(reg.ReadString(QStringLiteral("CusVerZ")), QStringLiteral("T-123"));
    // Blanked, not deleted: the key and the value stay, and the key still opens without creating.
    reg.WriteString(QStringLiteral("CusVerZ"), QString());
    QCOMPARE(TRegistry().OpenKey(QStringLiteral("DuRuzOdudAzi"), false), true);
    // A third object shows that the blank text reached the store and is not just what `reg`
    // remembers.
    TRegistry again;
    again.OpenKey(QStringLiteral("DuRuzOdudAzi"), false);
    QCOMPARE(again.ReadString(QStringLiteral("CusVerZ")), QString());
}

// Two objects keep the same key open and take turns. Neither may work from an old copy of the
// file, on reading or on writing.
void TstRegistry::otherWritersAreSeen()
{
    TempRoot root;
    TRegistry host;
    TRegistry module;
    QVERIFY(host.OpenKey(QStringLiteral("\\SOFTWARE\\ZELTA\\ZAzOredo"), true));
    QVERIFY(module.OpenKey(QStringLiteral("\\SOFTWARE\\ZELTA\\ZAzOredo"), false));
    host.WriteInteger(QStringLiteral("HANDLE"), 1);
    // The module opened its key before this value existed and sees it without reopening.
    QCOMPARE(module.ReadInteger(QStringLiteral("HANDLE")), 1);
    module.WriteString(QStringLiteral("ADMON"), QStringLiteral("x"));
    // This write comes after the module added ADMON. It must start from the file's present
    // content, or it would drop that value.
    host.WriteInteger(QStringLiteral("HANDLE"), 2);
    QCOMPARE(module.ReadInteger(QStringLiteral("HANDLE")), 2);
    QCOMPARE(host.ReadString(QStringLiteral("ADMON")), QStringLiteral("x"));
    // The store replaced from outside, as another program saving it would.
    root.write(QStringLiteral("registry.ini"), "[SOFTWARE\\ZELTA\\ZAzOredo]\nHANDLE=dword:00000003\n");
    QCOMPARE(module.ReadInteger(QStringLiteral("HANDLE")), 3);
    // The replacement has no ADMON, so the value is gone; nothing from earlier reads is merged in.
    QVERIFY(!module.ValueExists(QStringLiteral("ADMON")));
}

// Lookups run both ways between a ProgID and its class id. Unknown entries give empty texts, while
// malformed arguments raise.
void TstRegistry::classRegistry()
{
    TempRoot root;
    const QUuid local = StringToGUID(QStringLiteral("{f82c7d96-527c-48b0-b461-c2494b4d34ef}"));
    const QUuid remote = StringToGUID(QStringLiteral("{4BF25CEB-FA4B-4E32-BA77-A3A8F9A9F497}"));
    // Nothing is registered yet, and the lookups already answer empty without an error.
    QCOMPARE(ProgIDToClassID(QStringLiteral("ZAzOredoBD.ZAzOredo")), QString());
    QCOMPARE(ClassIDToProgID(local), QString());

    RegisterClass(QStringLiteral("ZAzOredoBD.ZAzOredo"), local, QStringLiteral("libZAzOredoBD.so"));
    // Registered without a library, so its LocalServerLibrary is empty further down although the
    // class is known.
    RegisterClass(QStringLiteral("ZAzOredo.ZAzOredoDmr"), remote);

    // The ProgID is found in another case, and the id comes back in upper case with braces even
    // though it was parsed from lower case.
    QCOMPARE(ProgIDToClassID(QStringLiteral("zazoredobd.zazoredo")),
             QStringLiteral("{F82C7D96-527C-48B0-B461-C2494B4D34EF}"));
    QCOMPARE(ClassIDToProgID(QStringLiteral("{f82c7d96-527c-48b0-b461-c2494b4d34ef}")),
             QStringLiteral("ZAzOredoBD.ZAzOredo"));
    QCOMPARE(ClassIDToProgID(remote), QStringLiteral("ZAzOredo.ZAzOredoDmr"));
    QCOMPARE(LocalServerLibrary(local), QStringLiteral("libZAzOredoBD.so"));
    QCOMPARE(LocalServerLibrary(remote), QString());
    QCOMPARE(ClassIDToProgID(QUuid()), QString());
    QCOMPARE(ProgIDToClassID(QString()), QString());
    QCOMPARE(ClassIDToProgID(QStringLiteral("{00000000-0000-0000-0000-000000000001}")), QString());
    // Text that is not a GUID is an error, unlike the well-formed but unknown id above, which is
    // merely not found.
    QVERIFY_THROWS_EXCEPTION(EConvertError, ClassIDToProgID(QStringLiteral("xyz")));
    // A backslash would split the ProgID into two key levels.
    QVERIFY_THROWS_EXCEPTION(ERegistryException, RegisterClass(QStringLiteral("A\\B"), local));
    QVERIFY_THROWS_EXCEPTION(ERegistryException, RegisterClass(QStringLiteral("A.B"), QUuid()));

    // A damaged entry is an unknown class, not a crash.
    TRegistry reg;
    // Reaches under the class functions: an entry is a key below Classes named after the ProgID,
    // with the id in its CLSID value.
    QVERIFY(reg.OpenKey(QStringLiteral("\\Classes\\Broken.Thing"), true));
    reg.WriteString(QStringLiteral("CLSID"), QStringLiteral("not a guid"));
    QCOMPARE(ProgIDToClassID(QStringLiteral("Broken.Thing")), QString());
    // Now the value has the wrong type, which ReadString would raise on; the lookup must still
    // answer empty.
    reg.WriteInteger(QStringLiteral("CLSID"), 3);
    QCOMPARE(ProgIDToClassID(QStringLiteral("Broken.Thing")), QString());
}

void TstRegistry::guidTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // empty: EConvertError
    QTest::newRow("upper") << "{4BF25CEB-FA4B-4E32-BA77-A3A8F9A9F497}" << "{4BF25CEB-FA4B-4E32-BA77-A3A8F9A9F497}";
    QTest::newRow("lower") << "{4bf25ceb-fa4b-4e32-ba77-a3a8f9a9f497}" << "{4BF25CEB-FA4B-4E32-BA77-A3A8F9A9F497}";
    QTest::newRow("zero") << "{00000000-0000-0000-0000-000000000000}" << "{00000000-0000-0000-0000-000000000000}";
    QTest::newRow("no braces") << "4BF25CEB-FA4B-4E32-BA77-A3A8F9A9F497" << "";
    QTest::newRow("not hex") << "{4BF25CEG-FA4B-4E32-BA77-A3A8F9A9F497}" << "";
    // The first group has seven digits and the last thirteen, so the total length is right and
    // only a check group by group catches it.
    QTest::newRow("short group") << "{4BF25CE-FA4B-4E32-BA77-A3A8F9A9F4971}" << "";
    // The dollar anchor of a regular expression can match before a final newline, so a pattern has
    // to be anchored more strictly to refuse this.
    QTest::newRow("trailing newline") << "{4BF25CEB-FA4B-4E32-BA77-A3A8F9A9F497}\n" << "";
    QTest::newRow("blank around") << " {4BF25CEB-FA4B-4E32-BA77-A3A8F9A9F497}" << "";
    QTest::newRow("word") << "xyz" << "";
    QTest::newRow("empty") << "" << "";
}

void TstRegistry::guidTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    // An empty `expected` selects the failing path; no valid GUID text is empty, so the two cannot
    // be confused.
    if (expected.isEmpty()) {
        try {
            StringToGUID(text);
            QFAIL("no EConvertError");
        } catch (const EConvertError &e) {
            // The message quotes the input untouched, with its blanks or newline.
            QCOMPARE(e.message(), QStringLiteral("'%1' is not a valid GUID value").arg(text));
        }
    } else {
        // Parsing and printing together bring a valid text to upper case, which is why the
        // lower-case row expects the upper-case form.
        QCOMPARE(GUIDToString(StringToGUID(text)), expected);
    }
}

QTEST_APPLESS_MAIN(TstRegistry)
#include "tst_registry.moc"
