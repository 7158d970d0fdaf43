# bash completion for pelmark, tavrin and pelmark-sync: their options, the values some take
# (the kinds of --every, the date words), files after -f and folders after --sync.

_pelmark_date_words="today tomorrow yesterday +1 +7 -1 monday tuesday wednesday thursday friday saturday sunday"

_pelmark() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  local options="-f --file --agenda --agenda= --json --add= --every= --search= --edit --print= --months= --year
    --paper= --export-ics --import-ics --sync --force-delete --notify --before= --morning= --notify-command=
    --where --help --version --"
  case $prev in
    -f | --file | --export-ics | --import-ics)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    --sync)
      COMPREPLY=($(compgen -d -- "$cur"))
      return
      ;;
  esac
  case $cur in
    --every=*)
      local kinds="day week month year"
      [[ ${COMP_WORDS[0]##*/} == tavrin ]] && kinds="week month year"
      COMPREPLY=($(compgen -W "$kinds" -P "--every=" -- "${cur#--every=}"))
      return
      ;;
    --paper=*)
      COMPREPLY=($(compgen -W "a4 letter" -P "--paper=" -- "${cur#--paper=}"))
      return
      ;;
    --print=*)
      COMPREPLY=($(compgen -f -P "--print=" -- "${cur#--print=}"))
      return
      ;;
    --file=*)
      COMPREPLY=($(compgen -f -P "--file=" -- "${cur#--file=}"))
      return
      ;;
    --morning=*)
      COMPREPLY=($(compgen -W "08:00 off" -P "--morning=" -- "${cur#--morning=}"))
      return
      ;;
    --notify-command=*)
      COMPREPLY=($(compgen -c -P "--notify-command=" -- "${cur#--notify-command=}"))
      return
      ;;
    --sync=*)
      COMPREPLY=($(compgen -d -P "--sync=" -- "${cur#--sync=}"))
      return
      ;;
    -*)
      COMPREPLY=($(compgen -W "$options" -- "$cur"))
      [[ ${#COMPREPLY[@]} -eq 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace
      return
      ;;
  esac
  COMPREPLY=($(compgen -W "$_pelmark_date_words" -- "$cur"))
}

_pelmark_sync() {
  local cur prev
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  case $prev in
    -f | --file)
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
  esac
  if [[ $cur == --file=* ]]; then
    COMPREPLY=($(compgen -f -P "--file=" -- "${cur#--file=}"))
  elif [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "-f --file --tavrin --force-delete -v --verbose -h --help --version" -- "$cur"))
  else
    COMPREPLY=($(compgen -d -- "$cur"))
  fi
}

complete -F _pelmark pelmark tavrin
complete -F _pelmark_sync pelmark-sync
