#include "core/src/error/app_error.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>

namespace valmora {

AppError::AppError(ErrorKind kind, std::string message, int sqlite_code, std::string log_detail)
    : std::runtime_error(message),
      kind_(kind),
      message_(std::move(message)),
      sqlite_code_(sqlite_code),
      log_detail_(std::move(log_detail)) {}

AppError db_error(std::string_view detail, int code) {
  // SQLITE_BUSY (5) and SQLITE_LOCKED (6), extended codes included: another window or process
  // held the database for longer than the busy wait.
  if ((code & 0xff) == 5 || (code & 0xff) == 6) {
    return AppError(ErrorKind::DbLocked, std::string(database_failure_text(code)), code);
  }
  return AppError(ErrorKind::DbError, fmt::format("erro do banco de dados: {}", detail), code);
}

namespace {

// The result codes of the database library that a user may meet (the low byte of an extended code).
enum LibraryCode : int {
  kLibraryError = 1,
  kInternal = 2,
  kPermission = 3,
  kAbort = 4,
  kBusy = 5,
  kLocked = 6,
  kNoMemory = 7,
  kReadOnly = 8,
  kInterrupt = 9,
  kDiskIo = 10,
  kCorrupt = 11,
  kNotFound = 12,
  kFull = 13,
  kCannotOpen = 14,
  kSchema = 17,
  kTooBig = 18,
  kConstraint = 19,
  kMismatch = 20,
  kAuthorization = 23,
  kFormat = 24,
  kRange = 25,
  kNotADatabase = 26,
};

}  // namespace

std::string_view database_failure_text(int code) {
  switch (code & 0xff) {
    case kFull:
      return "o disco está cheio: libere espaço e tente de novo";
    case kNotADatabase:
      return "o arquivo não é um banco de dados";
    // The program's statements are fixed: a database that makes one of them fail, or whose
    // schema does not read as the program wrote it, is damaged.
    case kCorrupt:
    case kLibraryError:
    case kSchema:
    case kMismatch:
    case kFormat:
    case kNotFound:
    case kRange:
      return "o banco de dados está danificado";
    case kCannotOpen:
      return "não foi possível abrir o banco de dados";
    case kBusy:
    case kLocked:
      return "o banco de dados está ocupado por outra janela do Valmora; tente de novo em instantes";
    case kDiskIo:
      return "erro de leitura ou gravação no disco";
    case kReadOnly:
      return "o banco de dados não aceita gravações";
    case kPermission:
    case kAuthorization:
      return "sem permissão para usar o banco de dados";
    case kNoMemory:
      return "falta memória para concluir a operação";
    case kTooBig:
      return "o dado é grande demais para o banco de dados";
    case kConstraint:
      return "o banco de dados recusou a mudança porque ela quebraria uma regra dos dados";
    case kAbort:
    case kInterrupt:
      return "a operação no banco de dados foi interrompida";
    case kInternal:
    default:
      return "o banco de dados não conseguiu concluir a operação";
  }
}

std::string user_message(const AppError& error) {
  if (error.kind() == ErrorKind::DbError) return std::string(database_failure_text(error.sqlite_code()));
  return error.message();
}

namespace {

// The system's texts of the failures a user meets with files and folders (strerror and
// std::error_code give the same English words), in Portuguese. Any other text stays as given.
std::string_view system_text_in_portuguese(std::string_view detail) {
  struct Text {
    int number;
    std::string_view said;
  };
  static constexpr Text kTexts[] = {
      {ENOENT, "arquivo ou pasta não encontrado"},
      {EISDIR, "é uma pasta"},
      {ENOTDIR, "uma parte do caminho não é uma pasta"},
      {EDQUOT, "a cota de espaço em disco acabou"},
      {EACCES, "sem permissão"},
      {EPERM, "operação não permitida"},
      {ELOOP, "há links simbólicos demais no caminho"},
      {EROFS, "o disco só permite leitura"},
      {EEXIST, "o arquivo já existe"},
      {ENAMETOOLONG, "o nome do arquivo é longo demais"},
      {EIO, "erro de leitura ou gravação no disco"},
      {EXDEV, "o arquivo não pode ser movido entre discos diferentes"},
      {ENOTEMPTY, "a pasta não está vazia"},
      {EBUSY, "o arquivo está em uso"},
      {EMFILE, "arquivos abertos demais"},
      {ENFILE, "arquivos abertos demais no sistema"},
      {EFBIG, "o arquivo ficou grande demais"},
      {ETXTBSY, "o arquivo está em uso"},
      {ENXIO, "o dispositivo não está disponível"},
      {ENODEV, "o dispositivo não está disponível"},
      {EINVAL, "argumento inválido"},
  };
  for (const auto& t : kTexts) {
    if (detail == std::string_view(std::strerror(t.number))) return t.said;
  }
  return detail;
}

}  // namespace

AppError io_error(std::string_view detail) {
  // A full disk (ENOSPC) is told in the one sentence the database library's full disk gets
  // ("o disco está cheio: libere espaço e tente de novo"), whoever wrote: the user can act on it.
  if (detail == std::string_view(std::strerror(ENOSPC))) {
    return AppError(ErrorKind::IoError, std::string(database_failure_text(kFull)));
  }
  return AppError(ErrorKind::IoError, fmt::format("erro de arquivo: {}", system_text_in_portuguese(detail)));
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

AppError integrity_error(std::string_view reason, std::string_view log_detail) {
  return AppError(ErrorKind::Integrity, fmt::format("verificação de integridade falhou: {}", reason), 0,
                  std::string(log_detail));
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
