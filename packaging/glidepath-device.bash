# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for glidepath-device. A command or option added to the tool is
# added to the tables below; the man page lists the same.

# The global flag matters: bash-completion sources this file inside a function.
declare -gA _glidepath_device_arguments=(
  [list]=""
  [info]="device"
  [catalog]="device category"
  [export]="device category folder"
  [pair]="device"
)
declare -gA _glidepath_device_options=(
  [list]="--device"
  [export]="--playlist --collection --album --index --rule --only-new --memory --folder-pattern
    --name-pattern --write-tags --hidden --live-still --convert-heic --edited --verbose"
)
_glidepath_device_categories="music movies tvshows podcasts audiobooks books ringtones playlists
  voicememos cameraroll photos"
_glidepath_device_rules="rename replace skip"
_glidepath_device_edited="original edited both"
# Options followed by a value of their own.
_glidepath_device_valued=" --device --playlist --collection --album --index --rule --memory"
_glidepath_device_valued+=" --folder-pattern --name-pattern --edited "

# Adds the candidates of one kind of value for the word being completed.
_glidepath_device_values() {
  local kind=$1 tool=$2 cur=$3 line
  case $kind in
    device)
      # The identifiers `list` prints (second field), then any folder.
      while IFS= read -r line; do
        [[ $line == "$cur"* ]] && COMPREPLY+=("$line")
      done < <("$tool" list 2>/dev/null | cut -f2)
      compopt -o filenames 2>/dev/null
      while IFS= read -r line; do COMPREPLY+=("$line"); done < <(compgen -d -- "$cur")
      ;;
    category)
      mapfile -t COMPREPLY < <(compgen -W "$_glidepath_device_categories" -- "$cur")
      ;;
    folder)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      ;;
    file)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      ;;
    rule)
      mapfile -t COMPREPLY < <(compgen -W "$_glidepath_device_rules" -- "$cur")
      ;;
    edited)
      mapfile -t COMPREPLY < <(compgen -W "$_glidepath_device_edited" -- "$cur")
      ;;
  esac
}

_glidepath_device() {
  COMPREPLY=()
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
  local tool=${COMP_WORDS[0]} command=${COMP_WORDS[1]:-}
  if ((COMP_CWORD == 1)); then
    mapfile -t COMPREPLY < <(compgen -W "${!_glidepath_device_arguments[*]} --help --version" -- "$cur")
    return
  fi
  # Compared as a word: what was typed is never evaluated.
  [[ " ${!_glidepath_device_arguments[*]} " == *" $command "* && -n $command ]] || return

  case $prev in
    --device) _glidepath_device_values folder "$tool" "$cur"; return ;;
    --memory) _glidepath_device_values file "$tool" "$cur"; return ;;
    --rule) _glidepath_device_values rule "$tool" "$cur"; return ;;
    --edited) _glidepath_device_values edited "$tool" "$cur"; return ;;
  esac
  # Names and patterns are the user's own words.
  [[ $_glidepath_device_valued == *" $prev "* ]] && return

  local options=${_glidepath_device_options[$command]:-}
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  # Which argument is being written: the words so far that are neither an
  # option nor an option's value.
  local -a kinds
  read -r -a kinds <<<"${_glidepath_device_arguments[$command]}"
  local i position=0
  for ((i = 2; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -* ]]; then
      [[ $_glidepath_device_valued == *" ${COMP_WORDS[i]} "* ]] && ((i++))
    else
      ((position++))
    fi
  done
  if ((position < ${#kinds[@]})); then
    _glidepath_device_values "${kinds[position]}" "$tool" "$cur"
  elif [[ -n $options ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  fi
}

complete -F _glidepath_device glidepath-device
