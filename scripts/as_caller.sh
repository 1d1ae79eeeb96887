# Sourced by the set-up scripts: as_caller COMMAND... runs a command as the
# user who called the script. Started as a normal user or as root that is the
# same user; started through sudo it is the user who called sudo, so that the
# build folder and the game's files (save slots, screenshots) belong to them.
as_caller()
{
  if [ "$(id -u)" = 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    sudo -u "$SUDO_USER" -- "$@"
  else
    "$@"
  fi
}
