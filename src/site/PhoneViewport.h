#pragma once
// The setup's option to make a club's old template readable on phones: a viewport meta is put
// into the head of pages made from a template whose head has none.
#include <string>
#include <string_view>

namespace tx {

constexpr std::string_view kPhoneViewportMeta =
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";

// The template with the meta on a line of its own right after the <head> tag, in the template's
// own line ends; the template as it is when it has no head or its head already has a viewport.
std::string WithPhoneViewport(std::string_view templ);

}  // namespace tx
