/*
 * Builds the runner script from two parts: a head of variable assignments made from the settings,
 * and the constant RUNNER_BODY, which reads those variables by name. When the script runs, its
 * first loop ends once the parent process is gone and the executable can be opened exclusively. A
 * second loop follows the installer until it exits. Both loops renew the status file at each
 * heartbeat, so its stamp stays fresh during a long wait. The script's last acts are to delete its
 * own file and exit with $scriptExitCode.
 */
#include "upd/windows_runner_script.h"

#include <QStringList>

#include "upd/launch_utils.h"
#include "upd/unix_staged_script.h"

namespace upd {

namespace {

// The catch block reports a failure only while $scriptExitCode is still 0. The timeout path sets 3
// and writes its own status before it throws, so its detail is not overwritten. A nonzero
// installer code becomes the script's own. Both writers catch their own errors, so an unwritable
// log or status file does not stop the update. The status is written to a .tmp file and then
// moved, so that a reader does not meet half of it. $lastHeartbeat starts one interval back, which
// makes the first pass of each loop report at once.
constexpr char RUNNER_BODY[] = R"PS(function Write-RunnerLog([string]$message) {
  try {
    $dir = Split-Path -Parent $runnerLog
    if ($dir) { New-Item -ItemType Directory -Force -Path $dir | Out-Null }
    $stamp = (Get-Date).ToString('yyyy-MM-dd HH:mm:ss.fff zzz')
    Add-Content -Path $runnerLog -Value ("[" + $stamp + "] " + $message) -Encoding UTF8
  } catch {
    Write-Verbose ("Runner log not written: " + $_.Exception.Message)
  }
}

function Write-UpdateStatus([string]$state, [string]$message, [string]$detail) {
  try {
    $dir = Split-Path -Parent $statusFile
    if ($dir) { New-Item -ItemType Directory -Force -Path $dir | Out-Null }
    $seconds = [int64]([DateTime]::UtcNow - [DateTime]'1970-01-01').TotalSeconds
    $tmp = $statusFile + '.tmp'
    Set-Content -Path $tmp -Value @($state, $message, $detail, [string]$seconds) -Encoding UTF8
    Move-Item -Force -Path $tmp -Destination $statusFile
  } catch {
    Write-RunnerLog ("Update status not written: " + $_.Exception.Message)
    Remove-Item -Force -ErrorAction SilentlyContinue -LiteralPath ($statusFile + '.tmp')
  }
}

function Test-ExclusiveOpen([string]$path) {
  if ([string]::IsNullOrWhiteSpace($path)) { return $true }
  if (-not (Test-Path -LiteralPath $path)) { return $true }
  try {
    $stream = [System.IO.File]::Open($path, 'Open', 'ReadWrite', 'None')
    $stream.Close()
    return $true
  } catch {
    return $false
  }
}

try {
  Write-RunnerLog "Runner started. parent_pid=$pidToWait installer=$installer app_root=$appRoot current_exe=$currentExe args=$installerArgs"
  $waitStarted = Get-Date
  $lastHeartbeat = (Get-Date).AddSeconds(-$heartbeatSeconds)
  $forced = $false
  while ($true) {
    $now = Get-Date
    $elapsed = ($now - $waitStarted).TotalSeconds
    $parentAlive = $null -ne (Get-Process -Id $pidToWait -ErrorAction SilentlyContinue)
    $exeUnlocked = Test-ExclusiveOpen $currentExe
    if (-not $parentAlive -and $exeUnlocked) { break }
    if ($elapsed -ge $waitTimeoutSeconds) {
      $timeoutDetail = "Timed out waiting for app shutdown"
      if ($parentAlive) { $timeoutDetail += " (pid $pidToWait still running)" }
      if (-not $exeUnlocked) { $timeoutDetail += "; executable still locked: $currentExe" }
      Write-UpdateStatus "failed" "Update failed." "$timeoutDetail. $targetDetail"
      Write-RunnerLog "Timed out waiting for shutdown readiness. parent_alive=$parentAlive exe_unlocked=$exeUnlocked current_exe=$currentExe"
      $scriptExitCode = 3
      throw "Timed out waiting for shutdown readiness"
    }
    if ($parentAlive -and -not $forced -and $elapsed -ge $gracefulExitSeconds) {
      Write-UpdateStatus "running" "Applying update..." "Previous app did not exit; forcing shutdown before installer launch. $targetDetail"
      Write-RunnerLog "Parent process $pidToWait still alive after $gracefulExitSeconds seconds; forcing shutdown."
      Stop-Process -Id $pidToWait -Force -ErrorAction SilentlyContinue
      $forced = $true
    }
    if (($now - $lastHeartbeat).TotalSeconds -ge $heartbeatSeconds) {
      $waitParts = @()
      if ($parentAlive) { $waitParts += "process pid $pidToWait" }
      if (-not $exeUnlocked) { $waitParts += "executable unlock" }
      $waitDetail = "Waiting for app shutdown readiness"
      if ($waitParts.Count -gt 0) { $waitDetail += " (" + ($waitParts -join ", ") + ")" }
      Write-UpdateStatus "pending" "Update staged. Waiting for app shutdown." "$waitDetail. $targetDetail"
      $lastHeartbeat = $now
    }
    Start-Sleep -Milliseconds 300
  }
  Start-Sleep -Milliseconds 1800
  Write-UpdateStatus "running" "Applying update..." "Launching Windows installer. $targetDetail"
  Write-RunnerLog "Launching installer."
  if ([Environment]::UserInteractive) {
    $proc = Start-Process -FilePath $installer -ArgumentList $installerArgs -WorkingDirectory $appRoot -Verb RunAs -PassThru
  } else {
    $proc = Start-Process -FilePath $installer -ArgumentList $installerArgs -WorkingDirectory $appRoot -PassThru
  }
  $lastHeartbeat = (Get-Date).AddSeconds(-$heartbeatSeconds)
  while (-not $proc.HasExited) {
    if (((Get-Date) - $lastHeartbeat).TotalSeconds -ge $heartbeatSeconds) {
      Write-UpdateStatus "running" "Applying update..." "Windows installer is running. Log: $installerLog. $targetDetail"
      $lastHeartbeat = Get-Date
    }
    Start-Sleep -Milliseconds 500
    try { $proc.Refresh() } catch { Write-RunnerLog ("Installer state not refreshed: " + $_.Exception.Message) }
  }
  $exitCode = [int]$proc.ExitCode
  Write-RunnerLog "Installer exited with code $exitCode."
  if ($exitCode -eq 0) {
    Write-UpdateStatus "success" "Update applied successfully." "$targetDetail"
  } else {
    Write-UpdateStatus "failed" "Update failed." "Windows installer exited with code $exitCode. $targetDetail"
    $scriptExitCode = $exitCode
  }
} catch {
  if ($scriptExitCode -eq 0) {
    $scriptExitCode = 1
    Write-UpdateStatus "failed" "Update failed." "$($_.Exception.GetType().Name): $($_.Exception.Message). $targetDetail"
  }
  Write-RunnerLog "Runner failed: $($_.Exception.GetType().Name): $($_.Exception.Message)"
} finally {
  Write-RunnerLog "Runner finished with code $scriptExitCode."
  Remove-Item -LiteralPath $PSCommandPath -Force -ErrorAction SilentlyContinue
}
exit $scriptExitCode
)PS";

}  // namespace

// Only text is assembled here; no file is written and no setting is checked. The head must come
// before the body, whose top-level code uses the variables as soon as it runs.
QString windows_runner_script_text(const WindowsRunnerSettings& s)
{
    // Two layers of quoting are needed. The tokens are first joined into one Windows command line
    // for the installer, and that line is later quoted as a single PowerShell literal.
    // Start-Process then gets it as one string.
    const QString args = windows_command_line(windows_installer_arg_tokens(s.installer_log, s.app_root));
    // The body appends this text to its status details, for example "Target version: 1.1.58".
    // Without a version it is empty, and the details simply end after their own sentence.
    const QString target_detail =
        s.target_version.isEmpty() ? QString() : QStringLiteral("Target version: ") + s.target_version;
    // Each name must match the one the body reads. 'Stop' comes first so that a failing cmdlet
    // throws and reaches a catch block instead of being passed over. Paths go into single quotes
    // because PowerShell expands nothing there: a folder named "$apps" stays as it is. The
    // graceful exit time must stay below the wait timeout, since the loop tests the timeout first
    // and would otherwise give up before forcing the shutdown. The empty last entry leaves a blank
    // line before the body.
    const QStringList lines = {
        QStringLiteral("$ErrorActionPreference = 'Stop'"),
        QStringLiteral("$pidToWait = %1").arg(s.parent_pid),
        QStringLiteral("$installer = ") + ps_single_quoted(s.installer),
        QStringLiteral("$appRoot = ") + ps_single_quoted(s.app_root),
        QStringLiteral("$statusFile = ") + ps_single_quoted(s.status_file),
        QStringLiteral("$runnerLog = ") + ps_single_quoted(s.runner_log),
        QStringLiteral("$installerLog = ") + ps_single_quoted(s.installer_log),
        QStringLiteral("$installerArgs = ") + ps_single_quoted(args),
        QStringLiteral("$currentExe = ") + ps_single_quoted(s.current_exe),
        QStringLiteral("$heartbeatSeconds = %1").arg(STATUS_HEARTBEAT_SECONDS),
        QStringLiteral("$gracefulExitSeconds = %1").arg(WINDOWS_PARENT_GRACEFUL_EXIT_SECONDS),
        QStringLiteral("$waitTimeoutSeconds = %1").arg(UPDATE_WAIT_TIMEOUT_SECONDS),
        QStringLiteral("$targetDetail = ") + ps_single_quoted(target_detail),
        QStringLiteral("$scriptExitCode = 0"),
        QString(),
    };
    // fromLatin1 maps each byte to one character, so the body must stay plain ASCII; a UTF-8
    // letter in it would come out as two or more wrong characters.
    QString text = lines.join(QLatin1Char('\n')) + QLatin1Char('\n') + QString::fromLatin1(RUNNER_BODY);
    // Runs once, on the joined text, while its own line ends are still bare LF. A second pass
    // would turn each CR LF into CR CR LF.
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    return text;
}

}  // namespace upd
