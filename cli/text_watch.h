#pragma once
// Watches a stream of characters for one text (--expect, --fail-text): a
// streaming match that keeps no output, only how much of the text the
// latest characters match.
#include <cstddef>
#include <string>
#include <vector>

namespace orvale::cli {

class TextWatch {
public:
    explicit TextWatch(std::string text) : text_(std::move(text)) {
        // Longest proper prefix that is also a suffix, for each prefix.
        fallback_.assign(text_.size() + 1, 0);
        for (std::size_t i = 1, k = 0; i < text_.size(); ++i) {
            while (k > 0 && text_[i] != text_[k]) k = fallback_[k];
            if (text_[i] == text_[k]) ++k;
            fallback_[i + 1] = k;
        }
    }

    // True when `c` completes the text.
    bool next(char c) {
        if (text_.empty()) return false;
        if (matched_ == text_.size()) matched_ = fallback_[matched_];
        while (matched_ > 0 && c != text_[matched_]) matched_ = fallback_[matched_];
        if (c == text_[matched_]) ++matched_;
        return matched_ == text_.size();
    }

    const std::string& text() const { return text_; }

private:
    std::string text_;
    std::vector<std::size_t> fallback_;
    std::size_t matched_ = 0;
};

} // namespace orvale::cli
