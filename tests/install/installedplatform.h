#pragma once

#include "scriptedplatform.h"

namespace qv::test {

// A scripted platform laid out as an installed suite: read-only data in one folder, the
// user's data and projects in others.
class InstalledPlatform : public ScriptedPlatform
{
public:
    InstalledPlatform(QString programFolder, QString installedData, QString userData,
                      QString projects)
        : ScriptedPlatform(std::move(programFolder), installedData + QStringLiteral("system")),
          m_installed(std::move(installedData)), m_data(std::move(userData)),
          m_projects(std::move(projects))
    {
    }
    QString installedDataFolder() const override { return m_installed; }
    QString dataFolder() const override { return m_data; }
    QString projectFolder() const override { return m_projects; }

private:
    QString m_installed;
    QString m_data;
    QString m_projects;
};

} // namespace qv::test
