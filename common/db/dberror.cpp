#include "dberror.h"

namespace qv::db {

Error::Error(QString text) : m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}

} // namespace qv::db
