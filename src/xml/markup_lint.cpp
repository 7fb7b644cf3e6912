// Where markup stops being what a package's XML looks like.
#include "xml/markup_lint.h"

#include <vector>

namespace zizo {

namespace {

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsNameStart(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

bool IsNameChar(char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == ':' || c == '.' || c == '-';
}

// What may follow the last tag read.
enum class Context {
  Unknown,    // nothing known: text is passed over up to the next tag
  Content,    // after a start tag: text, or the next tag
  OnlySpace,  // after an end tag or an empty element: only white space before the next tag
};

enum class Tag { Start, End, Empty, Other, Unknown, Fault };

class Lint {
 public:
  Lint(std::string_view text, char unknown) : text_(text), unknown_(unknown) {}

  size_t FirstFault() {
    Context context = Context::Unknown;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (c == unknown_) {
        // An unknown byte may be a tag's '<': what follows is not known to be text.
        ++at_;
        open_.clear();
        context = Context::Unknown;
        continue;
      }
      if (c != '<') {
        const size_t start = at_;
        if ((context == Context::OnlySpace && !IsSpace(c)) || !TextByte()) {
          return start;
        }
        continue;
      }
      const size_t start = at_;
      switch (ReadTag()) {
        case Tag::Fault:
          return start;
        case Tag::Start:
          open_.push_back(tag_name_);
          context = Context::Content;
          break;
        case Tag::End:
          if (!open_.empty() && open_.back() != tag_name_) {
            return start;  // closes an element other than the one open
          }
          if (!open_.empty()) {
            open_.pop_back();
          }
          context = Context::OnlySpace;
          break;
        case Tag::Empty:
          context = Context::OnlySpace;
          break;
        case Tag::Other:
          break;
        case Tag::Unknown:
          open_.clear();  // which elements are open is no longer known
          context = Context::Unknown;
          break;
      }
    }
    return std::string_view::npos;
  }

 private:
  // The byte at `at_`, or nothing when the text ends there or the byte is not known.
  bool Known() const { return at_ < text_.size() && text_[at_] != unknown_; }

  void SkipSpace() {
    while (Known() && IsSpace(text_[at_])) {
      ++at_;
    }
  }

  // Reads a name into `name_`; false when none stands at `at_`.
  bool Name() {
    if (!Known() || !IsNameStart(text_[at_])) {
      return false;
    }
    const size_t start = at_;
    while (Known() && IsNameChar(text_[at_])) {
      ++at_;
    }
    name_ = text_.substr(start, at_ - start);
    return true;
  }

  // Passes over one character of text at `at_`: false when it is a control character or not
  // UTF-8, as bytes decoded from damaged data often are. A character cut by an unknown byte or
  // the end of the text is passed over.
  bool TextByte() {
    const auto lead = static_cast<unsigned char>(text_[at_++]);
    if (lead < 0x20) {
      return IsSpace(static_cast<char>(lead));
    }
    if (lead < 0x80) {
      return true;
    }
    const int follow = lead >= 0xf0 ? 3 : lead >= 0xe0 ? 2 : lead >= 0xc2 ? 1 : -1;
    if (follow < 0 || lead > 0xf4) {
      return false;
    }
    for (int i = 0; i < follow && Known(); ++i, ++at_) {
      if ((static_cast<unsigned char>(text_[at_]) & 0xc0) != 0x80) {
        return false;
      }
    }
    return true;
  }

  // What the tag at `at_` (a '<') is; `at_` ends past it, or where it became unknown.
  Tag ReadTag() {
    ++at_;
    if (!Known()) {
      return Tag::Unknown;
    }
    if (text_[at_] == '?' || text_[at_] == '!') {
      const size_t end = text_.find('>', at_);
      at_ = end == std::string_view::npos ? text_.size() : end + 1;
      return Tag::Other;
    }
    const bool end_tag = text_[at_] == '/';
    at_ += end_tag ? 1 : 0;
    if (!Name()) {
      return Known() ? Tag::Fault : Tag::Unknown;
    }
    tag_name_ = name_;
    return end_tag ? EndTagRest() : StartTagRest();
  }

  Tag EndTagRest() {
    SkipSpace();
    if (!Known()) {
      return Tag::Unknown;
    }
    if (text_[at_] != '>') {
      return Tag::Fault;
    }
    ++at_;
    return Tag::End;
  }

  Tag StartTagRest() {
    while (true) {
      const size_t before_space = at_;
      SkipSpace();
      if (!Known()) {
        return Tag::Unknown;
      }
      const char c = text_[at_];
      if (c == '>') {
        ++at_;
        return Tag::Start;
      }
      if (c == '/') {
        ++at_;
        if (!Known()) {
          return Tag::Unknown;
        }
        if (text_[at_] != '>') {
          return Tag::Fault;
        }
        ++at_;
        return Tag::Empty;
      }
      if (at_ == before_space || !Name()) {
        return Known() ? Tag::Fault : Tag::Unknown;  // an attribute must follow white space
      }
      const Tag value = AttributeValue();
      if (value != Tag::Start) {
        return value;
      }
    }
  }

  // Reads `= "value"` after an attribute's name: Start when it was read whole.
  Tag AttributeValue() {
    SkipSpace();
    if (!Known()) {
      return Tag::Unknown;
    }
    if (text_[at_] != '=') {
      return Tag::Fault;
    }
    ++at_;
    SkipSpace();
    if (!Known()) {
      return Tag::Unknown;
    }
    const char quote = text_[at_];
    if (quote != '"' && quote != '\'') {
      return Tag::Fault;
    }
    for (++at_; at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c == unknown_) {
        return Tag::Unknown;
      }
      if (c == '<') {
        return Tag::Fault;
      }
      if (c == quote) {
        ++at_;
        return Tag::Start;
      }
    }
    return Tag::Unknown;
  }

  std::string_view text_;
  const char unknown_;
  size_t at_ = 0;
  std::string_view name_;               // the last name read
  std::string_view tag_name_;           // the name of the last tag read
  std::vector<std::string_view> open_;  // the elements open, innermost last
};

}  // namespace

size_t FirstMarkupFault(std::string_view text, char unknown) {
  return Lint(text, unknown).FirstFault();
}

}  // namespace zizo
