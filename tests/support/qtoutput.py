"""Environments in which Qt's own output is switched off or reshaped. The
tool's lines on standard error must come out byte for byte the same in each
as in the plain one."""

MESSAGE_PATTERN = "%{time} [%{type}] %{message}"


def qt_output_environments(env, directory):
    """name -> environment: `env` itself ("plain") and copies of it with
    debug output switched off by QT_LOGGING_RULES or by a user's
    qtlogging.ini (written under `directory`), with all of Qt's output
    switched off, and with a message pattern."""
    config = directory / "qtlogging-config"
    (config / "QtProject").mkdir(parents=True, exist_ok=True)
    (config / "QtProject" / "qtlogging.ini").write_text("[Rules]\n*.debug=false\n")
    return {
        "plain": dict(env),
        "QT_LOGGING_RULES=*.debug=false": dict(env, QT_LOGGING_RULES="*.debug=false"),
        "qtlogging.ini *.debug=false": dict(env, XDG_CONFIG_HOME=str(config)),
        "QT_LOGGING_RULES=*=false": dict(env, QT_LOGGING_RULES="*=false"),
        f"QT_MESSAGE_PATTERN={MESSAGE_PATTERN}": dict(env, QT_MESSAGE_PATTERN=MESSAGE_PATTERN),
    }
