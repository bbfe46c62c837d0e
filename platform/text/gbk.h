#pragma once
// GBK is the encoding of every text that is stored or exchanged (ini files, drafts, containers,
// update replies, GIF comments). In memory texts are QString; convert at the boundary only.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace platform {

// A character that GBK cannot hold becomes "?".
QByteArray to_gbk(const QString& text);
// Bytes that are not valid GBK decode to U+FFFD rather than failing.
QString from_gbk(QByteArrayView bytes);

}  // namespace platform
