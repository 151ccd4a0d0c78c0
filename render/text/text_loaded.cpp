// The text part, loaded beside the module that asks for it when the first text run comes.
#include "text_part.h"

namespace wpgconv {

namespace {

const TextPart* Part(std::string& error) {
  return LoadPartEntry<TextPart>(kTextPartFile, kTextPartSymbol, error);
}

}  // namespace

std::unique_ptr<TextSetter> NewTextSetter(std::string& error) {
  const TextPart* part = Part(error);
  if (part == nullptr) return nullptr;
  return std::unique_ptr<TextSetter>(part->make());
}

void PrepareFonts() {
  std::string error;
  if (const TextPart* part = Part(error)) part->prepare_fonts();
}

}  // namespace wpgconv
