// Words for what a path names when a regular file was wanted: platform/file_kind.h's, the words the
// image's refusal uses too, under this program's namespace.
#pragma once

#include "platform/file_kind.h"

namespace velmora::provision {

using platform::file_kind_text;

}  // namespace velmora::provision
