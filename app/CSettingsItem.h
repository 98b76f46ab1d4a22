#pragma once
// One row of the settings table: where a setting lives in the settings file, what
// type it has, which member holds it and what it defaults to.
#include <QString>

struct CSettingsItem
{
    enum Type { Int = 0, Bool = 1, Double = 2, Text = 3, Text8 = 4 };

    QString Group;
    QString Key;
    int Type = Int;
    // Points at an int, bool, double, QString or std::string member, by Type.
    void* Member = nullptr;
    int DefaultInt = 0;
    bool DefaultBool = false;
    double DefaultDouble = 0.0;
    QString DefaultText;

    // "Group/Key", the row's key in the settings file.
    QString Path() const { return Group + QLatin1Char('/') + Key; }
};
