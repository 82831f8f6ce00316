// The texts a user reads when a value does not fit a field, and the field
// errors that carry them: the label, the expected form and the error kind.

#include "data/DBClient.h"
#include "data/FieldMessages.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

#include <QtTest>

// Checks the messages twice: texts calls the functions directly, and the field tests provoke the
// errors on a real dataset. A wording changed in one place therefore has to be changed in both
// tables.
class TstFieldMessages : public QObject {
    Q_OBJECT
private slots:
    void texts_data()
    {
        // The message is already built when the row is added, so the test itself only compares two
        // strings.
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        using namespace FieldMessages;
        QTest::newRow("required") << Required(QStringLiteral("Cargo"))
                                  << QStringLiteral("El campo \"Cargo\" es obligatorio: escriba un valor.");
        // The length of the value comes before the limit: 2 and 1 give "hasta 1" and "tiene 2".
        // Swapped arguments would still compile.
        QTest::newRow("too long") << TooLong(QStringLiteral("Maneja Fuero"), 2, 1)
                                  << QStringLiteral("El campo \"Maneja Fuero\" admite hasta 1 caracteres y el valor "
                                                    "tiene 2: acórtelo.");
        QTest::newRow("range") << OutOfRange(QStringLiteral("Sec."), 40000, -32768, 32767)
                               << QStringLiteral("El valor 40000 no cabe en el campo \"Sec.\": escriba un número "
                                                 "entre -32768 y 32767.");
        // The pattern is rewritten for Spanish readers, with "a" for the year letters: dd/mm/yyyy
        // is shown as dd/mm/aaaa.
        QTest::newRow("date") << NotADate(QStringLiteral("Fecha Inicial"), QStringLiteral("31/02/2020"),
                                          QStringLiteral("dd/mm/yyyy"))
                              << QStringLiteral("\"31/02/2020\" no es una fecha válida para el campo \"Fecha "
                                                "Inicial\": escríbala como dd/mm/aaaa.");
        QTest::newRow("date, other order") << NotADate(QStringLiteral("F"), QStringLiteral("x"),
                                                       QStringLiteral("yyyy-mm-dd"))
                                           << QStringLiteral("\"x\" no es una fecha válida para el campo \"F\": "
                                                             "escríbala como aaaa-mm-dd.");
        // Offers two forms, since the time may be left out. Minutes are "nn" in the format but
        // appear as "mm" to the user.
        QTest::newRow("date and time") << NotADateTime(QStringLiteral("Fecha"), QStringLiteral("31/02/2020"),
                                                       QStringLiteral("dd/mm/yyyy"), QStringLiteral("hh:nn:ss"))
                                       << QStringLiteral("\"31/02/2020\" no es una fecha válida para el campo "
                                                         "\"Fecha\": escríbala como dd/mm/aaaa, o como dd/mm/aaaa "
                                                         "hh:mm:ss con la hora.");
        QTest::newRow("time") << NotATime(QStringLiteral("Hora"), QStringLiteral("25:00"), QStringLiteral("hh:nn:ss"))
                              << QStringLiteral("\"25:00\" no es una hora válida para el campo \"Hora\": escríbala "
                                                "como hh:mm:ss.");
        QTest::newRow("integer") << NotAnInteger(QStringLiteral("Código Empleado"), QStringLiteral("abc"))
                                 << QStringLiteral("\"abc\" no es un número entero válido para el campo \"Código "
                                                   "Empleado\": escriba solo cifras.");
        // The decimal sign is passed in and quoted in the advice, so the message agrees with the
        // separator in use.
        QTest::newRow("number") << NotANumber(QStringLiteral("Valor"), QStringLiteral("1.2.3"), QLatin1Char(','))
                                << QStringLiteral("\"1.2.3\" no es un número válido para el campo \"Valor\": "
                                                  "escriba cifras, con \",\" antes de los decimales.");
        QTest::newRow("yes or no") << NotAYesNo(QStringLiteral("Activo"), QStringLiteral("x"), QStringLiteral("Si"),
                                                QStringLiteral("No"))
                                   << QStringLiteral("\"x\" no es un valor válido para el campo \"Activo\": escriba "
                                                     "\"Si\" o \"No\".");
        QTest::newRow("read-only") << ReadOnly(QStringLiteral("Código"))
                                   << QStringLiteral("El campo \"Código\" no se puede modificar.");
        // Text in single quotes is literal: it loses its quotes and is otherwise copied as it is,
        // while the letters outside are translated.
        QTest::newRow("format with quoted text") << FormatForUser(QStringLiteral("dd' de 'mm' de 'yyyy"))
                                                 << QStringLiteral("dd de mm de aaaa");
        // Capitals are accepted and come out in lower case, so NN becomes "mm" as well.
        QTest::newRow("format in capitals") << FormatForUser(QStringLiteral("DD/MM/YYYY HH:NN"))
                                            << QStringLiteral("dd/mm/aaaa hh:mm");
    }
    void texts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // The field raises the texts above, with the dataset's name in front of
    // the errors of the dataset and the date format of the format settings.
    void fieldErrors_data()
    {
        // The type travels as an int and is cast back in the test, which spares registering the
        // enum as a test data type. The size counts only for the text field; the other rows pass
        // 0.
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("entered");
        QTest::addColumn<QString>("errorClass");
        QTest::addColumn<QString>("message");
        QTest::newRow("bad day") << int(TFieldType::ftDate) << 0 << "31/02/2020" << "EConvertError"
                                 << "\"31/02/2020\" no es una fecha válida para el campo \"Fecha Inicial\": "
                                    "escríbala como aaaa-mm-dd.";
        // The day is wrong in a date without a time, so the advice shows both the short form and
        // the one with the time.
        QTest::newRow("bad date and time") << int(TFieldType::ftDateTime) << 0 << "2020-02-31" << "EConvertError"
                                           << "\"2020-02-31\" no es una fecha válida para el campo \"Fecha "
                                              "Inicial\": escríbala como aaaa-mm-dd, o como aaaa-mm-dd hh:mm:ss con "
                                              "la hora.";
        QTest::newRow("letters in a number") << int(TFieldType::ftInteger) << 0 << "12a" << "EConvertError"
                                             << "\"12a\" no es un número entero válido para el campo \"Fecha "
                                                "Inicial\": escriba solo cifras.";
        // Four characters against a size of 3. This is an EDatabaseError, as the text needs no
        // conversion, while the three rows above fail to convert.
        QTest::newRow("too long") << int(TFieldType::ftString) << 3 << "abcd" << "EDatabaseError"
                                  << "El campo \"Fecha Inicial\" admite hasta 3 caracteres y el valor tiene 4: "
                                     "acórtelo.";
    }
    // Enters one bad text into a one-field dataset and compares the error kind and the whole
    // message. The dataset has a name, but none of these rows expects it in the message.
    void fieldErrors()
    {
        QFETCH(int, type);
        QFETCH(int, size);
        QFETCH(QString, entered);
        QFETCH(QString, errorClass);
        QFETCH(QString, message);
        // The settings are shared by the whole program, so they are kept here and put back below.
        const TFormatSettings saved = FormatSettings();
        TFormatSettings iso = saved;
        // A year-first format, unlike the one in the texts table, shows that the advice follows
        // the current settings and is not a fixed text.
        iso.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
        iso.DateSeparator = QLatin1Char('-');
        iso.LongTimeFormat = QStringLiteral("hh:nn:ss");
        SetFormatSettings(iso);
        TClientDataSet ds;
        ds.SetName(QStringLiteral("QryBpSindv"));
        TField &f = ds.AddField(QStringLiteral("FEC_INIC"), TFieldType(type), size);
        f.SetDisplayLabel(QStringLiteral("Fecha Inicial"));
        ds.CreateDataSet();
        ds.Append();
        // Both stay empty if SetText raises nothing, and the comparisons below then fail, so no
        // separate QFAIL is needed.
        QString raised, kind;
        try {
            f.SetText(entered);
        } catch (const Exception &e) {
            raised = e.message();
            kind = QString::fromLatin1(e.className());
        }
        // Restored before the comparisons because a failed QCOMPARE leaves the function at once,
        // which would pass the changed format on to the next row.
        SetFormatSettings(saved);
        QCOMPARE(kind, errorClass);
        QCOMPARE(raised, message);
        // The record is new and the value was refused, so the field must still be null and not
        // hold part of the input.
        QVERIFY(f.IsNull());
    }

    // Unlike the entry errors above, this one is raised by Post and starts with the dataset's
    // name. After it comes the label "Cargo", not the field name.
    void requiredNamesTheLabelAfterTheDataset()
    {
        TClientDataSet ds;
        ds.SetName(QStringLiteral("QryBpSindc"));
        TField &f = ds.AddField(QStringLiteral("NOM_CARG"), TFieldType::ftString, 150);
        f.SetRequired(true);
        f.SetDisplayLabel(QStringLiteral("Cargo"));
        ds.CreateDataSet();
        // The new record leaves its only field null, which is enough to make Post fail.
        ds.Append();
        try {
            ds.Post();
            QFAIL("no error");
        } catch (const EDatabaseError &e) {
            QCOMPARE(e.message(), QStringLiteral("QryBpSindc: El campo \"Cargo\" es obligatorio: escriba un valor."));
        }
    }
};

// Starts the tests with a core application, without a GUI.
QTEST_GUILESS_MAIN(TstFieldMessages)
#include "tst_fieldmessages.moc"
