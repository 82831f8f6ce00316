#pragma once
// The notes on the embedded demo database: a temporary data root, the local
// server component logged in as ADMIN, a connection of the test's own to read
// back and prepare rows, and a way to drive the notes form while its modal
// loop runs.

#include "DemoDatabase.h"
#include "DemoLogin.h"
#include "ScriptedPrompt.h"

#include "data/USDCOMConnection.h"
#include "notes/UNotas.h"
#include "platform/Application.h"
#include "platform/SysUtils.h"
#include "server/Database.h"
#include "server/DemoData.h"
#include "server/LocalComponent.h"
#include "server/ServerSql.h"
#include "server/SqlDialect.h"

#include <QDir>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

class NotesFixture {
public:
    std::unique_ptr<DemoDatabase> demo;
    std::unique_ptr<SDCOMConnection> conn;
    QSqlDatabase db;
    // On PostgreSQL: a database of its own on the test cluster.
    bool pg = false;

    Engine engine() const { return pg ? Engine::Postgres : Engine::Sqlite; }
    QVariant fecha(const QDateTime &t) const { return SqlDialect::toDb(t, ColType::DateTime, engine()); }

    bool start()
    {
        demo = std::make_unique<DemoDatabase>(pg, QStringLiteral("zt_notas"));
        LocalComponent::RegisterServerClasses();
        conn = std::make_unique<SDCOMConnection>();
        conn->SetComputerName(QString());
        conn->SetServerGUID(QString::fromLatin1(LocalComponent::kClassId));
        conn->SetServerName(QString::fromLatin1(LocalComponent::kProgId));
        conn->Open();
        VariantArray answer;
        if (DemoLogin::ProgramLogin(conn->AppServer(), answer) != 0)
            return false;
        TFormatSettings fs = FormatSettings();
        fs.ShortDateFormat = answer.at(13).toString();
        SetFormatSettings(fs);
        Application().Tag = DemoData::kCompany;
        db = pg ? Database::openPostgres(demo->url()) : Database::openEmbedded();
        return db.isOpen();
    }

    void stop()
    {
        if (db.isOpen())
            Database::close(db);
        conn.reset();
        demo.reset();
    }

    QSqlQuery sql(const QString &text, const ServerSql::Params &params = {})
    {
        return ServerSql::run(db, text, params);
    }
    QVariant scalar(const QString &text, const ServerSql::Params &params = {})
    {
        QSqlQuery q = sql(text, params);
        return q.next() ? q.value(0) : QVariant();
    }

    // A note written straight into the table.
    void nota(const QString &forma, int numero, const QString &usuario, const QString &tipo, const QVariant &campo,
              const QVariant &valor, const QString &tema = QStringLiteral("Nota de prueba"))
    {
        sql(QStringLiteral("INSERT INTO GN_NOTAS (FOR_NOTA, RMT_NOTA, CAM_NOTA, CON_CAMP, ALE_NOTA, TIP_ALER, "
                           "TEM_NOTA, USU_NOTA, USU_ALTE, MOS_NOTA, CUM_ALER, COR_ALER, ACT_USUA, ACT_HORA, ACT_ESTA) "
                           "VALUES (:F, :N, :C, :V, 'N', :T, :TEMA, :U, :U2, 'S', 'N', 'N', :U3, :H, 'A')"),
            {{"F", forma}, {"N", numero}, {"C", campo}, {"V", valor}, {"T", tipo}, {"TEMA", tema},
             {"U", usuario}, {"U2", usuario}, {"U3", usuario},
             {"H", fecha(QDateTime(QDate(2024, 1, 1), QTime(8, 0)))}});
    }

    // Runs `drive` once the form's modal loop runs, then closes the form.
    static void alMostrar(TFrmNotas &f, std::function<void()> drive)
    {
        QTimer::singleShot(0, &f, [&f, drive] {
            try {
                drive();
            } catch (const std::exception &e) {
                QTest::qFail(e.what(), __FILE__, __LINE__);
            }
            if (f.isVisible())
                f.reject();
        });
    }

    static QString shot(QWidget *w, const QString &name)
    {
        const QString dir = qEnvironmentVariable("ZELTA_SCREENSHOT_DIR");
        if (dir.isEmpty())
            return QString();
        QCoreApplication::processEvents();
        const QString path = QDir(dir).filePath(name + QStringLiteral(".png"));
        w->grab().save(path);
        return path;
    }
};
