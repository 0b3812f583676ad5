/*
 * Hands a verified archive to a detached bash script that installs it after the program has
 * exited. The C++ side verifies the package, writes the settings and the fixed script body into
 * one temporary file, and starts it. From then on the two sides share only the status file: the
 * script replaces it by moving a finished temporary file over it, so a reader does not meet a
 * half-written status. The script deletes the package on failure as well as on success, so a retry
 * needs the package staged again.
 */
#include "upd/unix_staged_script.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include "base/json.h"
#include "platform/process_launch.h"
#include "upd/launch_utils.h"
#include "upd/package_names.h"
#include "upd/update_files.h"
#include "upd/update_trust.h"

namespace upd {

namespace {

// Everything after the settings. Errors anywhere end in a "failed" status; every end removes the
// workspace, the package and the script. The heartbeat loop stops by itself once the script is gone.
constexpr char SCRIPT_BODY[] = R"SH(
script_pid=$$

write_status() {
  local state="$1" message="$2" detail="${3:-}"
  local tmp="${status_file}.tmp.${BASHPID}"
  { printf '%s\n%s\n%s\n%s\n' "$state" "$message" "$detail" "$(date +%s)" > "$tmp" && mv -f -- "$tmp" "$status_file"; } 2>/dev/null || rm -f -- "$tmp" 2>/dev/null || true
}

stop_heartbeat() {
  if [ -n "$heartbeat_pid" ]; then
    kill "$heartbeat_pid" 2>/dev/null || true
    wait "$heartbeat_pid" 2>/dev/null || true
    heartbeat_pid=""
  fi
}

# A stop request waits for a write in progress, so no heartbeat lands after the status that follows.
# The request only raises a flag: a write already begun ends with its move, never half-way with
# its temporary file left behind.
start_heartbeat() {
  stop_heartbeat
  (
    trap - ERR
    stopping=""
    trap 'stopping=1' TERM
    while [ -z "$stopping" ] && kill -0 "$script_pid" 2>/dev/null; do
      write_status "$1" "$2" "$3"
      if [ -n "$stopping" ]; then break; fi
      sleep "$heartbeat_seconds" &
      sleeper=$!
      wait "$sleeper" || true
      kill "$sleeper" 2>/dev/null || true
    done
  ) &
  heartbeat_pid=$!
}

# The package goes with its signed envelope; a status write that was cut short leaves nothing.
cleanup() {
  stop_heartbeat
  if [ -n "$tmpdir" ] && [ -d "$tmpdir" ]; then rm -rf -- "$tmpdir" || true; fi
  rm -f -- "$package" "$package.sig.json" 2>/dev/null || true
  rm -f -- "$status_file".tmp.* 2>/dev/null || true
  rm -f -- "$0" 2>/dev/null || true
}

fail() {
  trap - ERR
  stop_heartbeat
  write_status "failed" "Update failed." "$1"
  cleanup
  exit "$2"
}

on_err() {
  local rc=$?
  trap - ERR
  stop_heartbeat
  write_status "failed" "Update failed." "Command failed (exit $rc): $BASH_COMMAND"
  cleanup
  exit "$rc"
}
trap on_err ERR
trap 'fail "Updater was stopped." 143' TERM INT HUP
trap stop_heartbeat EXIT

# A member name is refused when it is absolute or has a ".." part.
unsafe_path() {
  case "$1" in /*) return 0 ;; esac
  case "/$1/" in */../*) return 0 ;; esac
  return 1
}

check_tar_listing() {
  local listing line target
  listing=$(tar -tzf "$1")
  while IFS= read -r line; do
    if unsafe_path "$line"; then fail "Update archive holds an unsafe path: $line" 5; fi
  done <<< "$listing"
  listing=$(tar -tvzf "$1")
  while IFS= read -r line; do
    case "$line" in
      l*) target="${line##* -> }" ;;
      # A hard link only works when its target is unpacked first, and how tar words it depends
      # on the language: none is accepted.
      h*) fail "Update archive holds an unsafe link: $line" 5 ;;
      -*|d*|'') continue ;;
      *) fail "Update archive holds a special file." 5 ;;
    esac
    if unsafe_path "$target"; then fail "Update archive holds a link leading outside: $target" 5; fi
  done <<< "$listing"
}

check_zip_listing() {
  local listing line
  listing=$(unzip -Z1 "$1")
  while IFS= read -r line; do
    if unsafe_path "$line"; then fail "Update archive holds an unsafe path: $line" 5; fi
  done <<< "$listing"
  # Listed first and searched after: grep -q leaving a pipe early would kill
  # unzip with SIGPIPE, and under pipefail the link would pass unnoticed.
  listing=$(unzip -Z "$1")
  if grep -q '^l' <<< "$listing"; then fail "Update archive holds a link." 5; fi
}

# 1. Wait for the program to exit.
start=$(date +%s)
last_heartbeat=0
while kill -0 "$pid_to_wait" 2>/dev/null; do
  now=$(date +%s)
  if [ $((now - start)) -ge "$wait_timeout" ]; then
    fail "Timed out waiting for the previous app process to exit (pid $pid_to_wait)." 3
  fi
  if [ $((now - last_heartbeat)) -ge "$heartbeat_seconds" ]; then
    write_status "pending" "Update staged. Waiting for app shutdown." "Waiting for the previous app process to exit (pid $pid_to_wait)."
    last_heartbeat=$now
  fi
  sleep 0.3
done
sleep 0.7

write_status "running" "Applying update..." "Preparing updater workspace."
tmpdir=$(mktemp -d -t "${prefix}_update_XXXXXX")
mkdir -- "$tmpdir/archive" "$tmpdir/payload"

package_name=$(basename -- "$package")
case "$package_name" in
  *.tar.gz|*.tgz) kind=tar ;;
  *.zip) kind=zip ;;
  *) fail "Unsupported update package type: $package_name" 2 ;;
esac
start_heartbeat "running" "Applying update..." "Extracting update package."
# The copy that is checked is the copy that is unpacked.
archive="$tmpdir/archive/package"
cp -- "$package" "$archive"
actual_sha256=$(sha256sum -- "$archive" | cut -d' ' -f1)
if [ "$actual_sha256" != "$expected_sha256" ]; then fail "Update package digest mismatch." 4; fi
if [ "$kind" = tar ]; then
  check_tar_listing "$archive"
  tar -xzf "$archive" -C "$tmpdir/payload" --no-same-owner
else
  check_zip_listing "$archive"
  unzip -o -q "$archive" -d "$tmpdir/payload" > /dev/null
fi
stop_heartbeat

payload="$tmpdir/payload"
rm -rf -- "$payload/__MACOSX"
shopt -s nullglob dotglob
entries=("$payload"/*)
if [ "${#entries[@]}" -eq 1 ] && [ -d "${entries[0]}" ] && [ ! -L "${entries[0]}" ]; then
  case "$(basename -- "${entries[0]}")" in
    .*) ;;
    *) payload="${entries[0]}" ;;
  esac
fi

start_heartbeat "running" "Applying update..." "Copying update files."
cp -a -- "$payload"/. "$app_root"/
stop_heartbeat

for f in "$app_root/${prefix}"_*.zip "$app_root/${prefix}"_*.tar "$app_root/${prefix}"_*.tgz "$app_root/${prefix}"_*.tar.gz "$app_root/${prefix}"_*.exe; do
  case "$(basename -- "$f")" in
    "${prefix}"_win_[0-9]*.exe|"${prefix}"_linux_[0-9]*.zip|"${prefix}"_linux_[0-9]*.tar|"${prefix}"_linux_[0-9]*.tgz|"${prefix}"_linux_[0-9]*.tar.gz|"${prefix}"_mac_[0-9]*.zip|"${prefix}"_mac_[0-9]*.tar|"${prefix}"_mac_[0-9]*.tgz|"${prefix}"_mac_[0-9]*.tar.gz)
      if [ ! -L "$f" ]; then rm -f -- "$f" 2>/dev/null || true; fi ;;
  esac
done
shopt -u nullglob dotglob

if [ "$restart" = "1" ] && [ "${#restart_args[@]}" -gt 0 ]; then
  write_status "running" "Applying update..." "Starting updated app."
  ( cd "$app_root" && nohup "${restart_args[@]}" > /dev/null 2>&1 & )
fi

write_status "success" "Update applied successfully." ""
trap - ERR
cleanup
exit 0
)SH";

}  // namespace

// Puts the settings in front of the body as shell assignments. The body runs under "set -u", where
// reading an unset variable is an error, so a variable it expects from outside must be assigned
// here. That is why tmpdir and heartbeat_pid start out empty: cleanup and stop_heartbeat test them
// before they have been given a value.
QString unix_staged_script_text(const UnixScriptSettings& s)
{
    QStringList restart_words;
    for (const QString& token : s.restart_tokens) {
        // Quoted one by one, so a program path with a space in it stays a single element of
        // restart_args.
        restart_words.append(posix_shell_quoted(token));
    }
    // The interpreter line has to come first, and "set" precedes the assignments so that it covers
    // them too. Numbers go in bare, text goes in quoted. parent_pid must name a real process: with
    // 0, "kill -0" tests the script's own process group, succeeds every time, and the wait ends in
    // the timeout. The normalised prefix holds no slash, which the mktemp template relies on: "My
    // App" gives "my_app_update_XXXXXX".
    QStringList lines = {
        QStringLiteral("#!/usr/bin/env bash"),
        QStringLiteral("set -Eeuo pipefail"),
        QStringLiteral("pid_to_wait=%1").arg(s.parent_pid),
        QStringLiteral("package=") + posix_shell_quoted(s.package),
        QStringLiteral("app_root=") + posix_shell_quoted(s.app_root),
        QStringLiteral("status_file=") + posix_shell_quoted(s.status_file),
        QStringLiteral("restart=%1").arg(s.restart_tokens.isEmpty() ? 0 : 1),
        QStringLiteral("heartbeat_seconds=%1").arg(s.heartbeat_seconds),
        QStringLiteral("wait_timeout=%1").arg(s.wait_timeout),
        QStringLiteral("restart_args=(") + restart_words.join(QLatin1Char(' ')) + QLatin1Char(')'),
        QStringLiteral("prefix=") + posix_shell_quoted(package_glob_prefix(s.package_prefix)),
        QStringLiteral("expected_sha256=") + posix_shell_quoted(s.expected_sha256),
        QStringLiteral("tmpdir=\"\""),
        QStringLiteral("heartbeat_pid=\"\""),
    };
    // With the default settings the body writes a waiting status at once, repeats it about every
    // 10 seconds and gives up after 180. Its own exit codes are 2 for an unsupported package type,
    // 3 for that timeout, 4 for a digest mismatch, 5 for a refused archive member and 143 for a
    // stop signal. A single top-level folder in the archive is unwrapped unless it is a link or
    // its name starts with a dot. Copying merges into the program folder, so files absent from the
    // new package remain there.
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + QString::fromLatin1(SCRIPT_BODY);
}

// Failed verification and a failed start come back as a result without ok; a script file that
// cannot be created or written throws std::runtime_error, so callers have to handle both.
LaunchResult launch_unix_staged_script(const QString& package_path, const QString& target_root, qint64 parent_pid,
                                       bool restart, const QString& package_prefix)
{
    LaunchResult result;
    Json payload;
    try {
        payload = verify_release_install(package_path);
    } catch (const std::exception&) {
        result.message = QString::fromLatin1(VERIFICATION_FAILED_MESSAGE);
        return result;
    }
    UnixScriptSettings settings;
    settings.parent_pid = parent_pid;
    // The script runs with the program folder as its working directory, so a relative path would
    // point somewhere else there.
    settings.package = QFileInfo(package_path).absoluteFilePath();
    settings.app_root = QFileInfo(target_root).absoluteFilePath();
    settings.status_file = status_file_path();
    settings.restart_tokens = restart ? restart_tokens() : QStringList();
    settings.package_prefix = package_prefix;
    // The script compares digests as plain text and sha256sum prints lower-case hex, so this value
    // has to be lower case too. A payload without the field gives an empty digest, which ends in
    // the mismatch exit.
    settings.expected_sha256 = QString::fromStdString(payload.value("sha256", std::string()));

    // The name starts with one of the prefixes that cleanup_stale_update_artifacts looks for, so a
    // script left behind is swept later.
    QTemporaryFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("vt_stage_update_XXXXXX.sh")));
    // The script outlives this function. With automatic removal on, the destructor would delete
    // the file while bash may still be reading it; instead the script removes itself, and the
    // failure paths below remove it explicitly.
    file.setAutoRemove(false);
    if (!file.open()) {
        throw std::runtime_error("Cannot create the staged update script: " + file.errorString().toStdString());
    }
    const QByteArray text = unix_staged_script_text(settings).toUtf8();
    // A short write must not be started, because bash would run the commands of a cut-off script
    // up to the cut.
    if (file.write(text) != text.size() || !file.flush()) {
        // Saved before remove(), which can replace the error text.
        const QString error = file.errorString();
        file.remove();
        throw std::runtime_error("Cannot write the staged update script: " + error.toStdString());
    }
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString script = QFileInfo(file.fileName()).absoluteFilePath();
    QString error;
    // Success means that bash started, not that the update worked; later failures appear only in
    // the status file. If the start fails, the script never reaches its own cleanup, so it is
    // deleted here, while the package stays for another try.
    if (!platform::start_detached(QStringLiteral("/bin/bash"), {script}, settings.app_root, &error)) {
        QFile::remove(script);
        result.message = QStringLiteral("Failed to launch updater: ") + error;
        return result;
    }
    result.ok = true;
    result.message = QStringLiteral("Staged updater launched.");
    result.script_path = script;
    return result;
}

}  // namespace upd
