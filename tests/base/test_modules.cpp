// SPDX-FileCopyrightText: 2026 Flickbin maintainers
// SPDX-License-Identifier: GPL-3.0-or-later

// Loading a module: one built for this interface version is taken; one of another
// version, a library without the entry and a missing file are refused with the reason.

#include "base/modules.h"
#include "module_stub.h"

#include <QTest>

namespace {

// Runs LoadModule over a table of library paths and entry names, and checks both the pointer it
// returns and the text it leaves in error. The phrases here are passed to each load and show up in
// the expected refusals: the first in "is not a stub module", the other two in the message about
// versions, so a change here must be carried into the rows. A row with no expected phrases is one
// that must load.
const ModuleWords kWords{QStringLiteral("a stub module"), QStringLiteral("a stub"),
                         QStringLiteral("install the one that came with it")};

} // namespace

class ModulesTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void onlyThisInterfaceVersionIsTaken_data();
    void onlyThisInterfaceVersionIsTaken();
};

void ModulesTest::onlyThisInterfaceVersionIsTaken_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QStringList>("said");
    const QString own = QStringLiteral(STUB_THIS_VERSION);
    const QString other = QStringLiteral(STUB_OTHER_VERSION);
    QTest::newRow("this version") << own << QByteArray(kStubModuleEntry) << QStringList();
    QTest::newRow("another version")
        << other << QByteArray(kStubModuleEntry)
        << QStringList{other,
                       QStringLiteral("is a stub of interface version 2, but this program needs version 1: "
                                      "install the one that came with it")};
    // The library is the one that loads in the first row, so only the entry name can be the cause
    // of this refusal.
    QTest::newRow("no such entry") << own << QByteArray("flickbin_no_such_module")
                                   << QStringList{own, QStringLiteral("is not a stub module")};
    const QString missing = own + QStringLiteral(".missing");
    QTest::newRow("no such file") << missing << QByteArray(kStubModuleEntry) << QStringList{missing};
}

void ModulesTest::onlyThisInterfaceVersionIsTaken()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, entry);
    QFETCH(QStringList, said);
    QString error;
    const auto* module = LoadModule<StubModuleInterface>(path, entry.constData(), 1, kWords, &error);
    QCOMPARE(module != nullptr, said.isEmpty());
    if (module != nullptr) {
        // Reading a field through the pointer shows that it leads to real module data and is not
        // just non-null.
        QCOMPARE(module->answer, 42);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    // Each phrase is looked for on its own, so the words that join path and reason are not fixed
    // here.
    for (const QString& words : std::as_const(said)) {
        QVERIFY2(error.contains(words), qPrintable(error));
    }
}

QTEST_GUILESS_MAIN(ModulesTest)

#include "test_modules.moc"
