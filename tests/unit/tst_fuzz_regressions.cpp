// SPDX-License-Identifier: AGPL-3.0-or-later
// Replays every input kept in tests/data/fuzz-regressions/<target>/ through its fuzz target: the
// inputs that once broke a promise of the code that reads outside input, and the seeds that
// reach its edges. A target aborts the test when a promise is broken again.

#include "fuzz_targets.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void replay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("path");
        const QDir root(QStringLiteral(SORIN_FUZZ_REGRESSIONS));
        QVERIFY(root.exists());
        for (const char *target : sorin::fuzz::kTargetNames) {
            const QDir dir(root.filePath(QString::fromLatin1(target)));
            const QStringList names = dir.entryList(QDir::Files, QDir::Name);
            for (const QString &name : names) {
                QTest::addRow("%s/%s", target, qPrintable(name))
                        << QString::fromLatin1(target) << dir.filePath(name);
            }
        }
    }

    void replay()
    {
        QFETCH(QString, target);
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray input = file.readAll();
        QVERIFY(sorin::fuzz::run(target, reinterpret_cast<const uint8_t *>(input.constData()),
                                 size_t(input.size())));
    }

    // Every target has inputs to replay, and no folder is named after a target that is gone.
    void everyTargetHasFixtures()
    {
        const QDir root(QStringLiteral(SORIN_FUZZ_REGRESSIONS));
        QStringList targets;
        for (const char *target : sorin::fuzz::kTargetNames) {
            targets.append(QString::fromLatin1(target));
            QVERIFY2(!QDir(root.filePath(targets.last())).entryList(QDir::Files).isEmpty(), target);
        }
        QCOMPARE(root.entryList(QDir::Dirs | QDir::NoDotAndDotDot), targets);
    }
};

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzz_regressions.moc"
