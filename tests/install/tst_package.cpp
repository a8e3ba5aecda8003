// The Debian package as CPack builds it: its files, its control fields, and its desktop
// entries, file type and metainfo as their validators see them, and the whole package as
// Debian's checker sees it.
#include <QDirIterator>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

class TestPackage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void packageHoldsTheInstalledLayout();
    void controlFieldsDeclareWhatTheScanCannotSee();
    void desktopEntriesAreValid();
    void metainfoIsValid();
    void projectFilesGetTheirFileType();
    void lintianFindsNothing();

private:
    // Runs a program; its exit code and its output (both channels).
    static std::pair<int, QString> run(const QString &program, const QStringList &args,
                                       int timeoutMs = 120000)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(program, args);
        if (!p.waitForFinished(timeoutMs))
            return {-1, u"timed out"_s};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                QString::fromLocal8Bit(p.readAll())};
    }
    QString tool(const QString &name)
    {
        const QString path = QStandardPaths::findExecutable(name);
        return path;
    }

    QTemporaryDir m_out;
    QString m_deb;
    QString m_root; // the package unpacked
    QStringList m_files;
};

void TestPackage::initTestCase()
{
    QVERIFY(m_out.isValid());
    const auto [code, output] =
        run(QStringLiteral(QV_CPACK_COMMAND),
            {u"-G"_s, u"DEB"_s, u"--config"_s, QStringLiteral(QV_BINARY_DIR "/CPackConfig.cmake"),
             u"-B"_s, m_out.path()},
            600000);
    QVERIFY2(code == 0, qPrintable(output));
    const QStringList debs = QDir(m_out.path()).entryList({u"*.deb"_s}, QDir::Files);
    QCOMPARE(debs.size(), 1);
    m_deb = m_out.filePath(debs.first());
    QVERIFY2(debs.first().startsWith(u"qelvomarnis_" QV_VERSION "_"_s), qPrintable(debs.first()));

    const auto [listed, contents] = run(u"dpkg-deb"_s, {u"-c"_s, m_deb});
    QCOMPARE(listed, 0);
    for (const QString &line : contents.split(u'\n', Qt::SkipEmptyParts)) {
        // "-rwxr-xr-x root/root 123 2026-01-01 00:00 ./usr/bin/x -> y"
        QString path = line.section(u' ', 5, -1, QString::SectionSkipEmpty);
        path = path.section(u" -> "_s, 0, 0);
        if (path.startsWith(u"./"_s))
            m_files << path.mid(1);
    }
    m_root = m_out.filePath(u"root"_s);
    QCOMPARE(run(u"dpkg-deb"_s, {u"-x"_s, m_deb, m_root}).first, 0);
}

void TestPackage::packageHoldsTheInstalledLayout()
{
    const QStringList expected = {
        u"/usr/lib/qelvomarnis/takeoff"_s, u"/usr/lib/qelvomarnis/metalbook"_s,
        u"/usr/lib/qelvomarnis/anchorlen"_s, u"/usr/lib/qelvomarnis/reportpdf"_s,
        u"/usr/bin/qelvomarnis-takeoff"_s, u"/usr/bin/qelvomarnis-metalbook"_s,
        u"/usr/bin/qelvomarnis-anchorlen"_s,
        u"/usr/share/qelvomarnis/SysData.qvg"_s, u"/usr/share/qelvomarnis/BaseData.xml"_s,
        u"/usr/share/qelvomarnis/qvReport.fr3"_s, u"/usr/share/qelvomarnis/help.chm"_s,
        u"/usr/share/qelvomarnis/system/QVPwd.pwd"_s,
        u"/usr/share/qelvomarnis/system/QVAccount.conf"_s,
        u"/usr/share/applications/com.qelvomarnis.takeoff.desktop"_s,
        u"/usr/share/applications/com.qelvomarnis.metalbook.desktop"_s,
        u"/usr/share/applications/com.qelvomarnis.anchorlen.desktop"_s,
        u"/usr/share/mime/packages/qelvomarnis.xml"_s,
        u"/usr/share/metainfo/com.qelvomarnis.takeoff.metainfo.xml"_s,
        u"/usr/share/icons/hicolor/scalable/apps/qelvomarnis-takeoff.svg"_s,
        u"/usr/share/icons/hicolor/48x48/apps/qelvomarnis-takeoff.png"_s,
        u"/usr/share/icons/hicolor/256x256/apps/qelvomarnis-anchorlen.png"_s,
        u"/usr/share/icons/hicolor/scalable/mimetypes/application-x-qelvomarnis-project.svg"_s,
        u"/usr/share/icons/hicolor/32x32/mimetypes/application-x-qelvomarnis-project.png"_s,
    };
    for (const QString &file : expected)
        QVERIFY2(m_files.contains(file), qPrintable(file));
    // Nothing outside our own names, and no short command name another package may own.
    for (const QString &file : std::as_const(m_files)) {
        if (file.endsWith(u'/'))
            continue;
        QVERIFY2(file.startsWith(u"/usr/lib/qelvomarnis/"_s)
                     || file.startsWith(u"/usr/share/qelvomarnis/"_s)
                     || file.startsWith(u"/usr/bin/qelvomarnis-"_s)
                     || file.startsWith(u"/usr/share/icons/hicolor/"_s)
                     || file.contains(u"qelvomarnis"_s),
                 qPrintable(file));
    }
    QVERIFY(!m_files.contains(u"/usr/bin/takeoff"_s));
    // The account file is readable by every user of the machine, the programs executable.
    QVERIFY(QFileInfo(m_root + u"/usr/share/qelvomarnis/system/QVAccount.conf"_s).permissions()
            & QFile::ReadOther);
    QVERIFY(QFileInfo(m_root + u"/usr/lib/qelvomarnis/takeoff"_s).isExecutable());
}

void TestPackage::controlFieldsDeclareWhatTheScanCannotSee()
{
    const auto [code, fields] = run(u"dpkg-deb"_s, {u"-f"_s, m_deb});
    QCOMPARE(code, 0);
    QVERIFY2(fields.contains(u"Package: qelvomarnis\n"_s), qPrintable(fields));
    QVERIFY2(fields.contains(u"Version: " QV_VERSION "\n"_s), qPrintable(fields));
    QVERIFY2(fields.contains(u"Maintainer: "_s), qPrintable(fields));
    const QString depends = fields.section(u"Depends: "_s, 1).section(u'\n', 0, 0);
    for (const QString &package : {u"fonts-noto-cjk"_s, u"qt6-qpa-plugins"_s, u"libqt6svg6"_s,
                                   u"libqt6widgets6"_s, u"libsqlite3-0"_s,
                                   u"libocct-modeling-algorithms-7.6"_s, u"libocct-foundation-7.6"_s})
        QVERIFY2(depends.contains(package), qPrintable(depends));
    QVERIFY2(fields.contains(u"Recommends: qt6-translations-l10n"_s), qPrintable(fields));
}

void TestPackage::desktopEntriesAreValid()
{
    const QString validate = tool(u"desktop-file-validate"_s);
    if (validate.isEmpty())
        QSKIP("desktop-file-validate is not installed (package desktop-file-utils)");
    const QString folder = m_root + u"/usr/share/applications/"_s;
    const QStringList entries = QDir(folder).entryList({u"*.desktop"_s}, QDir::Files);
    QCOMPARE(entries.size(), 3);
    for (const QString &entry : entries) {
        const auto [code, output] = run(validate, {folder + entry});
        QVERIFY2(code == 0 && output.trimmed().isEmpty(), qPrintable(entry + u": "_s + output));
        QFile file(folder + entry);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY2(text.contains(u"\nName[zh_CN]="_s), qPrintable(entry));
        // The command and the icon it names are in the package.
        const QString exec = text.section(u"\nExec="_s, 1).section(u'\n', 0, 0).section(u' ', 0, 0);
        QVERIFY2(m_files.contains(u"/usr/bin/"_s + exec), qPrintable(exec));
        const QString icon = text.section(u"\nIcon="_s, 1).section(u'\n', 0, 0);
        QVERIFY2(m_files.contains(u"/usr/share/icons/hicolor/scalable/apps/"_s + icon + u".svg"_s),
                 qPrintable(icon));
    }
}

void TestPackage::metainfoIsValid()
{
    const QString appstream = tool(u"appstreamcli"_s);
    if (appstream.isEmpty())
        QSKIP("appstreamcli is not installed (package appstream)");
    const auto [code, output] =
        run(appstream, {u"validate"_s, u"--no-net"_s,
                        m_root + u"/usr/share/metainfo/com.qelvomarnis.takeoff.metainfo.xml"_s});
    QVERIFY2(code == 0, qPrintable(output));
}

void TestPackage::projectFilesGetTheirFileType()
{
    const QString update = tool(u"update-mime-database"_s);
    if (update.isEmpty())
        QSKIP("update-mime-database is not installed (package shared-mime-info)");
    // The package's type on its own in a MIME database of its own: it must build without a
    // complaint, and *.jsg must name the type.
    const QString db = m_out.filePath(u"mime"_s);
    QVERIFY(QDir().mkpath(db + u"/packages"_s));
    QVERIFY(QFile::copy(m_root + u"/usr/share/mime/packages/qelvomarnis.xml"_s,
                        db + u"/packages/qelvomarnis.xml"_s));
    const auto [code, output] = run(update, {u"-V"_s, db});
    QVERIFY2(code == 0 && !output.contains(u"rror"_s) && !output.contains(u"arning"_s),
             qPrintable(output));
    QFile globs(db + u"/globs2"_s);
    QVERIFY(globs.open(QIODevice::ReadOnly));
    QVERIFY(globs.readAll().contains("application/x-qelvomarnis-project:*.jsg"));
}

void TestPackage::lintianFindsNothing()
{
    // The documents a package owes its users are there: the licence and notices, the history
    // and a manual page for each command.
    for (const QString &file :
         {u"/usr/share/doc/qelvomarnis/copyright"_s, u"/usr/share/doc/qelvomarnis/changelog.gz"_s,
          u"/usr/share/man/man1/qelvomarnis-takeoff.1.gz"_s,
          u"/usr/share/man/man1/qelvomarnis-metalbook.1.gz"_s,
          u"/usr/share/man/man1/qelvomarnis-anchorlen.1.gz"_s,
          u"/usr/share/man/man1/qelvomarnis-reportpdf.1.gz"_s})
        QVERIFY2(m_files.contains(file), qPrintable(file));
    const QString lintian = tool(u"lintian"_s);
    if (lintian.isEmpty())
        QSKIP("lintian is not installed (package lintian)");
    const auto [code, output] = run(lintian, {u"--fail-on"_s, u"error,warning"_s, m_deb}, 600000);
    // Every error and warning fails, whatever the exit code says about them.
    QStringList findings;
    for (const QString &line : output.split(u'\n', Qt::SkipEmptyParts))
        if (line.startsWith(u"E: "_s) || line.startsWith(u"W: "_s))
            findings << line;
    QVERIFY2(code == 0 && findings.isEmpty(), qPrintable(output));
}

QTEST_MAIN(TestPackage)
#include "tst_package.moc"
