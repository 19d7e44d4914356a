/*
 * Keeps one QSettings object in INI form at user scope, created on the first call to Profile() and
 * used by every getter and writer through a "section/key" path. CloseProfile syncs it and drops
 * it, so the next call reopens the file. SetProfileFolder closes it first, so the new folder
 * applies when it is reopened.
 */
#include "platform/Profile.h"

#include <QSettings>

#include <memory>

namespace
{
std::unique_ptr<QSettings> g_profile;

QString Key(const char* section, const char* key)
{
    // For example, ("Options", "Sound") becomes "Options/Sound", QSettings' group form.
    return QString::fromUtf8(section) + '/' + QString::fromUtf8(key);
}
} // namespace

QSettings& Profile()
{
    if (!g_profile)
        g_profile = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, "Vantrel", "kdx");
    return *g_profile;
}

int GetProfileInt(const char* section, const char* key, int fallback)
{
    bool ok = false;
    // A missing key or non-numeric text such as "abc" leaves ok false, so the fallback is
    // returned.
    int value = Profile().value(Key(section, key)).toInt(&ok);
    return ok ? value : fallback;
}

void WriteProfileInt(const char* section, const char* key, int value)
{
    Profile().setValue(Key(section, key), value);
}

QString GetProfileString(const char* section, const char* key, const QString& fallback)
{
    const QVariant value = Profile().value(Key(section, key));
    // A stored empty string is valid and returned, not replaced by the fallback.
    return value.isValid() ? value.toString() : fallback;
}

void WriteProfileString(const char* section, const char* key, const QString& value)
{
    Profile().setValue(Key(section, key), value);
}

void DeleteProfileSection(const char* section)
{
    Profile().remove(QString::fromUtf8(section));
}

void CloseProfile()
{
    if (g_profile)
        g_profile->sync();
    g_profile.reset();
}

void SetProfileFolder(const QString& folder)
{
    // QSettings::setPath applies only to objects created afterwards, so the open one must go
    // first.
    CloseProfile();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}
