// Cuts markup into text runs and tags. "<<" is a literal less-than sign, a "<" at the very end
// is text, and a "<" with no ">" after it is dropped.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace zizo {

struct HtmlToken {
  bool is_tag = false;
  QString text;  // the run's text, or the tag's name ("/b" for a closing tag)
  QList<QPair<QString, QString>> attributes;  // in the order written

  QString Attribute(const QString& name, const QString& fallback = {}) const;
  bool HasAttribute(const QString& name) const;
};

QList<HtmlToken> TokenizeHtml(const QString& markup);

}  // namespace zizo
