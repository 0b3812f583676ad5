#pragma once
// Prompts for the record dialog tests that note every warning as "<title>: <text>".
#include <QString>
#include <QStringList>

#include "shared/widgets/ui_prompts.h"

struct Warnings {
    QStringList seen;
    shared::UiPrompts prompts()
    {
        shared::UiPrompts p;
        p.warning = [this](QWidget*, const QString& title, const QString& text) {
            seen << title + QStringLiteral(": ") + text;
        };
        return p;
    }
};
