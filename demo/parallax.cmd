@echo off
rem Starts parallax.exe in its own folder, where it finds its media, from
rem wherever this file is called, with the arguments it was given.
cd /d "%~dp0"
start "" parallax.exe %*
