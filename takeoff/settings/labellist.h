#pragma once

#include <QString>
#include <QStringList>

namespace qv {

class Platform;

// The label list: short annotation texts kept, in order, in the file BaseData.xml in the
// program folder. The root element (named "BaseData" when the program creates the file) holds
// one "Labels" element whose children are the labels; everything else in the file is kept
// when the list is rewritten.
inline constexpr char16_t LabelFileName[] = u"BaseData.xml";

// Fills `labels` with the labels of programFolder + BaseData.xml: every child of the root's
// first "Labels" element, in order, empty texts left out. A missing file or a file without
// "Labels" gives an empty list. On a file that is not well-formed XML or cannot be read the
// list is left empty, `error` says why and false is returned.
bool loadLabels(const QString &programFolder, QStringList &labels, QString *error = nullptr);

// Replaces the children of "Labels" with one "Label" element per text, each trimmed of
// spaces and control characters at both ends; texts that are then empty are dropped. A new
// file gets the root "BaseData" and no declaration or indentation. A file that is not
// well-formed is not touched. Returns false with `error` set when nothing was written.
bool writeLabels(const QString &programFolder, const QStringList &texts,
                 QString *error = nullptr);

} // namespace qv
