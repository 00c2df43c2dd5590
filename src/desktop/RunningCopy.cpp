// GIO's headers first: Qt's "signals" keyword would break them.
#include <gio/gio.h>

#include "RunningCopy.h"

#include "CommandLinePaths.h"
#include "RemoteService.h"
#include "names/ProductName.h"

#include <cstdio>

namespace {

// The copy answers before it acts, so a reply comes at once unless it hangs.
constexpr int ReplyWaitMs = 10000;

// Sorts a failed call. The busy error name set by RemoteService gives Busy, a name nobody owns
// gives NoCopy, and anything else gives Failed, with GIO's message as the detail.
RunningCopy::Answer fromError(GError *error)
{
    RunningCopy::Answer answer;
    answer.detail = QString::fromUtf8(error->message);
    gchar *remote = g_dbus_error_get_remote_error(error);
    const QString remoteName = remote ? QString::fromUtf8(remote) : QString();
    g_free(remote);
    if (remoteName == RemoteService::busyError()) {
        answer.outcome = RunningCopy::Outcome::Busy;
        // Stripping the remote error prefix leaves only the text the running copy sent, and that
        // becomes the detail.
        g_dbus_error_strip_remote_error(error);
        answer.detail = QString::fromUtf8(error->message);
    } else if (g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN)
               || g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER)) {
        answer.outcome = RunningCopy::Outcome::NoCopy;
    } else {
        answer.outcome = RunningCopy::Outcome::Failed;
    }
    return answer;
}

// Calls a method of the running copy; parameters is consumed.
RunningCopy::Answer call(const QString &method, GVariant *parameters)
{
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        // parameters may still be floating; sinking and then unreferencing it frees it, as the
        // call would have consumed it.
        if (parameters)
            g_variant_unref(g_variant_ref_sink(parameters));
        RunningCopy::Answer answer{RunningCopy::Outcome::NoCopy, QString::fromUtf8(error->message)};
        g_error_free(error);
        return answer;
    }
    // Blocks up to ReplyWaitMs, ten seconds, for the copy's reply.
    GVariant *reply = g_dbus_connection_call_sync(
        bus, RemoteService::busName().toUtf8().constData(), RemoteService::objectPath().toUtf8().constData(),
        RemoteService::interfaceName().toUtf8().constData(), method.toUtf8().constData(), parameters, nullptr,
        G_DBUS_CALL_FLAGS_NO_AUTO_START, ReplyWaitMs, nullptr, &error);
    // Any reply, even an empty one, means the copy took the call.
    RunningCopy::Answer answer{RunningCopy::Outcome::Taken, QString()};
    if (reply)
        g_variant_unref(reply);
    else {
        answer = fromError(error);
        g_error_free(error);
    }
    // g_bus_get_sync gave a reference to the shared session connection, and it is dropped here in
    // both outcomes.
    g_object_unref(bus);
    return answer;
}

GVariant *bytes(const QByteArray &data)
{
    // Copies the bytes without a terminating NUL, since size() excludes it; the element size is 1
    // for 'y'.
    return g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, data.constData(), static_cast<gsize>(data.size()), 1);
}

void printLine(const QString &line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
}

}

namespace RunningCopy {

Answer send(Command command)
{
    return call(QLatin1String(commandRow(command).busMethod), nullptr);
}

Answer open(const QList<QByteArray> &paths, const QByteArray &workingFolder, const QString &activationToken)
{
    GVariantBuilder arguments;
    // Each path goes as its own byte array, so names that are not UTF-8 arrive intact.
    g_variant_builder_init(&arguments, G_VARIANT_TYPE("aay"));
    for (const QByteArray &path : paths)
        g_variant_builder_add_value(&arguments, bytes(path));
    GVariantBuilder platformData;
    g_variant_builder_init(&platformData, G_VARIANT_TYPE_VARDICT);
    // An empty token leaves the dictionary empty rather than sending an empty string.
    if (!activationToken.isEmpty())
        g_variant_builder_add(&platformData, "{sv}", RemoteService::ActivationTokenKey,
                              g_variant_new_string(activationToken.toUtf8().constData()));
    // The '@' entries take the built floating values, which the tuple consumes, so nothing is
    // freed here.
    GVariant *parameters = g_variant_new("(@aay@ay@a{sv})", g_variant_builder_end(&arguments), bytes(workingFolder),
                                         g_variant_builder_end(&platformData));
    return call(QStringLiteral("Open"), parameters);
}

QString complaint(const Answer &answer, const QString &what)
{
    const QString program = QStringLiteral("tessaloop: ");
    switch (answer.outcome) {
    case Outcome::Taken:
        break;
    case Outcome::NoCopy:
        // For example, NoCopy with '--next' reads 'tessaloop: no copy of', then the product name,
        // then 'is running to take --next.'.
        return program + QStringLiteral("no copy of %1 is running to take %2.").arg(QLatin1String(ProductName), what);
    case Outcome::Busy:
        return program + QStringLiteral("the running copy did not take %1: a message or a dialog is open there.")
                             .arg(what);
    case Outcome::Failed:
        return program + QStringLiteral("the running copy did not take %1: %2").arg(what, answer.detail);
    }
    return QString();
}

std::optional<int> handOver(const ProgramArguments &given)
{
    // A command always ends the process: 0 when taken, 1 otherwise.
    if (given.action == ProgramArguments::Action::Command) {
        const Answer answer = send(given.command);
        if (answer.outcome == Outcome::Taken)
            return 0;
        printLine(complaint(answer, QStringLiteral("--") + QLatin1String(commandRow(given.command).option)));
        return 1;
    }
    // Help, version, refusals and a bare start are left to the caller without touching the bus.
    if (given.action != ProgramArguments::Action::Run || given.paths.isEmpty())
        return std::nullopt;
    const Answer answer =
        open(given.paths, CommandLinePaths::workingFolder(), qEnvironmentVariable("XDG_ACTIVATION_TOKEN"));
    if (answer.outcome == Outcome::Taken)
        return 0;
    // No copy runs, so this process opens the paths itself.
    if (answer.outcome == Outcome::NoCopy)
        return std::nullopt;
    printLine(complaint(answer, QStringLiteral("the paths")));
    return 1;
}

}
