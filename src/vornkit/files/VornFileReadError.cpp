#include "vornkit/files/VornFileReadError.h"

#include <cstring>
#include <utility>

#include "vornkit/localization/VornText.h"

namespace {

struct Texts {
    std::string en;
    std::string tr;
};

Texts textsFor(VornFileReadError::Case errorCase, const std::filesystem::path& path, std::uint64_t value,
               std::uint64_t limit)
{
    using Case = VornFileReadError::Case;
    const std::string name = path.string();
    switch (errorCase) {
    case Case::notRegularFile:
        return {name + " is not a regular file.", name + " normal bir dosya değil."};
    case Case::tooLarge:
        return {name + " is too large (" + std::to_string(value) + " bytes; at most " + std::to_string(limit) +
                    ").",
                name + " çok büyük (" + std::to_string(value) + " bayt; en fazla " + std::to_string(limit) + ")."};
    case Case::systemFailure: {
        const std::string reason = std::strerror(static_cast<int>(value));
        return {"Could not read " + name + ": " + reason + ".", name + " okunamadı: " + reason + "."};
    }
    }
    return {"Could not read " + name + ".", name + " okunamadı."}; // unreachable
}

} // namespace

VornFileReadError::VornFileReadError(Case errorCase, std::filesystem::path path, std::uint64_t value,
                                     std::uint64_t limit)
    : VornError(textsFor(errorCase, path, value, limit).en),
      m_case(errorCase),
      m_path(std::move(path)),
      m_value(value),
      m_limit(limit)
{
}

std::string VornFileReadError::description() const
{
    const Texts texts = textsFor(m_case, m_path, m_value, m_limit);
    return vornText(texts.en, texts.tr);
}

std::string VornFileReadError::description(VornLanguage language) const
{
    const Texts texts = textsFor(m_case, m_path, m_value, m_limit);
    return vornText(texts.en, texts.tr, language);
}
