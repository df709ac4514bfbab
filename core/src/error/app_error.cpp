#include "core/src/error/app_error.h"

#include <fmt/format.h>

namespace valmora {

AppError::AppError(ErrorKind kind, std::string message, int sqlite_code)
    : std::runtime_error(message), kind_(kind), message_(std::move(message)), sqlite_code_(sqlite_code) {}

AppError db_error(std::string_view detail, int code) {
  return AppError(ErrorKind::DbError, fmt::format("erro do banco de dados: {}", detail), code);
}

AppError io_error(std::string_view detail) {
  return AppError(ErrorKind::IoError, fmt::format("erro de arquivo: {}", detail));
}

AppError migration_checksum_error(std::int64_t version) {
  return AppError(ErrorKind::MigrationChecksum,
                  fmt::format("a migration {} já aplicada foi alterada (checksum diferente). O banco não será "
                              "modificado.",
                              version));
}

AppError db_newer_than_app_error(std::int64_t found, std::int64_t supported) {
  return AppError(ErrorKind::DbNewerThanApp,
                  fmt::format("o banco de dados (versão {}) foi criado por uma versão mais nova do aplicativo "
                              "(suporta até {}). Atualize o aplicativo.",
                              found, supported));
}

AppError foreign_key_error(std::int64_t version, std::uint64_t violations) {
  return AppError(ErrorKind::ForeignKey,
                  fmt::format("a migration {} deixaria registros órfãos ({} violações de chave estrangeira)", version,
                              violations));
}

AppError integrity_error(std::string_view reason) {
  return AppError(ErrorKind::Integrity, fmt::format("verificação de integridade falhou: {}", reason));
}

AppError invalid_input(std::string_view text) { return AppError(ErrorKind::InvalidInput, std::string(text)); }

AppError not_found(std::string_view text) { return AppError(ErrorKind::NotFound, std::string(text)); }

AppError db_locked_error(std::string_view machine, std::string_view since) {
  return AppError(ErrorKind::DbLocked,
                  fmt::format("o banco de dados está aberto em outro computador ({}, desde {}). Feche o app lá e "
                              "espere a pasta sincronizar.",
                              machine, since));
}

}  // namespace valmora
