<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl" sourcelanguage="en">
<context>
    <name>Accessibility</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 z %2</translation>
    </message>
    <message>
        <source>log rows: %1</source>
        <translation>wierszy dziennika: %1</translation>
    </message>
</context>
<context>
    <name>DataFile</name>
    <message>
        <source>Not a regular file: %1</source>
        <translation>To nie jest zwykły plik: %1</translation>
    </message>
    <message>
        <source>Path not found: %1</source>
        <translation>Nie znaleziono ścieżki: %1</translation>
    </message>
    <message>
        <source>File not found: %1</source>
        <translation>Nie znaleziono pliku: %1</translation>
    </message>
    <message>
        <source>Access denied: %1</source>
        <translation>Odmowa dostępu: %1</translation>
    </message>
    <message>
        <source>Disk full: %1</source>
        <translation>Dysk jest pełny: %1</translation>
    </message>
    <message>
        <source>Is a folder: %1</source>
        <translation>To jest folder: %1</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Nie można zapisać %1: %2</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Nie można odczytać %1: %2</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>Nie można otworzyć %1: %2</translation>
    </message>
    <message>
        <source>Cannot save %1: %2</source>
        <translation>Nie można zapisać %1: %2</translation>
    </message>
    <message>
        <source>Access denied: %1 (the folder %2 takes no new file)</source>
        <translation>Odmowa dostępu: %1 (w folderze %2 nie można utworzyć nowego pliku)</translation>
    </message>
    <message>
        <source>The file was being written over in place and may now be incomplete: save it again.</source>
        <translation>Plik był nadpisywany w miejscu i może być teraz niekompletny: zapisz go ponownie.</translation>
    </message>
</context>
<context>
    <name>Error</name>
    <message>
        <source>Unknown error</source>
        <translation>Nieznany błąd</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; nie jest prawidłową liczbą całkowitą</translation>
    </message>
</context>
<context>
    <name>Listing</name>
    <message>
        <source>a message&apos;s index &quot;%1&quot; is no number</source>
        <translation>indeks wiadomości &quot;%1&quot; nie jest liczbą</translation>
    </message>
    <message>
        <source>message %1 was listed after message %2</source>
        <translation>wiadomość %1 została wypisana po wiadomości %2</translation>
    </message>
    <message>
        <source>more than %1 messages were listed</source>
        <translation>wypisano więcej niż %1 wiadomości</translation>
    </message>
    <message>
        <source>message %1 said its text is %2 characters long</source>
        <translation>wiadomość %1 podała, że jej tekst ma %2 znaków</translation>
    </message>
    <message>
        <source>a line before the first message is neither a message nor the end of the list</source>
        <translation>wiersz przed pierwszą wiadomością nie jest ani wiadomością, ani końcem listy</translation>
    </message>
    <message>
        <source>a line after message %1 is neither a message nor the end of the list</source>
        <translation>wiersz po wiadomości %1 nie jest ani wiadomością, ani końcem listy</translation>
    </message>
    <message>
        <source>the text of message %1 is longer than the unit said</source>
        <translation>tekst wiadomości %1 jest dłuższy, niż podało urządzenie</translation>
    </message>
    <message>
        <source>The SIM&apos;s message list looked wrong (%1): nothing was taken from it.</source>
        <translation>Lista wiadomości z karty SIM wyglądała na błędną (%1): nic z niej nie przejęto.</translation>
    </message>
</context>
<context>
    <name>Port</name>
    <message>
        <source>No serial port found. Connect the unit&apos;s USB serial adapter or start kestrune-sim, then start Vardolin again.</source>
        <translation>Nie znaleziono portu szeregowego. Podłącz adapter USB-szeregowy urządzenia lub uruchom kestrune-sim, a następnie uruchom Vardolin ponownie.</translation>
    </message>
    <message>
        <source>No serial port was chosen.</source>
        <translation>Nie wybrano portu szeregowego.</translation>
    </message>
    <message>
        <source>Cannot open %1: there is no such port.</source>
        <translation>Nie można otworzyć %1: nie ma takiego portu.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): the device is gone. The simulator that published it has stopped.</source>
        <translation>Nie można otworzyć %1 (%2): urządzenie zniknęło. Symulator, który je udostępnił, zakończył działanie.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): the device is gone. Check that the USB serial adapter is plugged in.</source>
        <translation>Nie można otworzyć %1 (%2): urządzenie zniknęło. Sprawdź, czy adapter USB-szeregowy jest podłączony.</translation>
    </message>
    <message>
        <source>The connection to %1 (%2) was lost: the simulator stopped. Vardolin reconnects by itself when %3 is published again.</source>
        <translation>Utracono połączenie z %1 (%2): symulator zakończył działanie. Vardolin połączy się ponownie sam, gdy %3 zostanie znów udostępniony.</translation>
    </message>
    <message>
        <source>The connection to %1 (%2) was lost: the device was unplugged or switched off. Vardolin reconnects by itself when %3 is back.</source>
        <translation>Utracono połączenie z %1 (%2): urządzenie odłączono lub wyłączono. Vardolin połączy się ponownie sam, gdy %3 wróci.</translation>
    </message>
    <message>
        <source>The connection to %1 (%2) was lost. This device has no name that tells it apart from another device that may take its place, so Vardolin does not reconnect by itself: close Vardolin and start it again to choose the port.</source>
        <translation>Utracono połączenie z %1 (%2). To urządzenie nie ma nazwy, która odróżniałaby je od innego urządzenia, które może zająć jego miejsce, dlatego Vardolin nie połączy się ponownie sam: zamknij Vardolin i uruchom go ponownie, aby wybrać port.</translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation>numer seryjny %1</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): the port is busy. Another program (a terminal program or a modem manager) holds it; close that program and try again.</source>
        <translation>Nie można otworzyć %1 (%2): port jest zajęty. Trzyma go inny program (program terminalowy lub menedżer modemów); zamknij ten program i spróbuj ponownie.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): permission denied.</source>
        <translation>Nie można otworzyć %1 (%2): odmowa dostępu.</translation>
    </message>
    <message>
        <source>Check the device&apos;s owner, group and mode with &quot;ls -l %2&quot;: a udev rule or another program may have changed them.</source>
        <translation>Sprawdź właściciela, grupę i uprawnienia urządzenia poleceniem &quot;ls -l %2&quot;: mogła je zmienić reguła udev lub inny program.</translation>
    </message>
    <message>
        <source>Your user was added to the device&apos;s group %1, but this login session started before that: log out and in again.</source>
        <translation>Twój użytkownik został dodany do grupy urządzenia %1, ale ta sesja rozpoczęła się wcześniej: wyloguj się i zaloguj ponownie.</translation>
    </message>
    <message>
        <source>The device belongs to the group %1. Add your user to it once with &quot;sudo usermod -aG %1 $USER&quot;, then log out and in again.</source>
        <translation>Urządzenie należy do grupy %1. Dodaj do niej raz swojego użytkownika poleceniem &quot;sudo usermod -aG %1 $USER&quot;, a następnie wyloguj się i zaloguj ponownie.</translation>
    </message>
    <message>
        <source>Your user already has the device&apos;s group, so something else refuses the access.</source>
        <translation>Twój użytkownik ma już grupę urządzenia, więc dostępu odmawia coś innego.</translation>
    </message>
    <message>
        <source>A security module (AppArmor, SELinux) may also block it.</source>
        <translation>Może go też blokować moduł bezpieczeństwa (AppArmor, SELinux).</translation>
    </message>
    <message>
        <source>The device belongs to root alone, so no group of yours opens it.</source>
        <translation>Urządzenie należy wyłącznie do użytkownika root, więc żadna z twoich grup go nie otworzy.</translation>
    </message>
    <message>
        <source>The device&apos;s group may not read and write it.</source>
        <translation>Grupa urządzenia nie może go czytać ani zapisywać.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): %3.</source>
        <translation>Nie można otworzyć %1 (%2): %3.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>nieznany błąd</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): the device changed while it was being opened. Try again.</source>
        <translation>Nie można otworzyć %1 (%2): urządzenie zmieniło się podczas otwierania. Spróbuj ponownie.</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>the window was closed</source>
        <translation>okno zostało zamknięte</translation>
    </message>
    <message>
        <source>stopped by %1</source>
        <translation>przerwane przyciskiem %1</translation>
    </message>
    <message>
        <source>purging the SIM phonebook</source>
        <translation>czyszczenie książki telefonicznej na karcie SIM</translation>
    </message>
    <message>
        <source>deleting entry %1</source>
        <translation>usuwanie wpisu %1</translation>
    </message>
    <message>
        <source>reading the phonebook back</source>
        <translation>odczyt kontrolny książki telefonicznej</translation>
    </message>
    <message>
        <source>writing %1</source>
        <translation>zapis %1</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 i %2</translation>
    </message>
    <message>
        <source>%1, %2 and %3</source>
        <translation>%1, %2 i %3</translation>
    </message>
    <message>
        <source>%1, %2 and %3 more</source>
        <translation>%1, %2 i jeszcze %3</translation>
    </message>
    <message>
        <source>%1: deleted</source>
        <translation>%1: usunięto</translation>
    </message>
    <message>
        <source>%1: written and read back (%2)</source>
        <translation>%1: zapisano i odczytano z powrotem (%2)</translation>
    </message>
    <message>
        <source>%1: empty, nothing written</source>
        <translation>%1: puste, nic nie zapisano</translation>
    </message>
    <message>
        <source>%1: sent, and the unit answered &quot;OK&quot;; not verified</source>
        <translation>%1: wysłano, urządzenie odpowiedziało &quot;OK&quot;; niesprawdzone</translation>
    </message>
    <message>
        <source>%1: sent, and refused by the unit: %2</source>
        <translation>%1: wysłano, urządzenie odmówiło: %2</translation>
    </message>
    <message>
        <source>%1: sent, and the unit never answered</source>
        <translation>%1: wysłano, urządzenie nie odpowiedziało</translation>
    </message>
    <message>
        <source>%1: not sent: %2</source>
        <translation>%1: nie wysłano: %2</translation>
    </message>
    <message>
        <source>%1: the SIM holds %2 instead of %3</source>
        <translation>%1: na karcie SIM jest %2 zamiast %3</translation>
    </message>
    <message>
        <source>%1: sent, and the unit answered &quot;OK&quot;, but it is not on the SIM</source>
        <translation>%1: wysłano, urządzenie odpowiedziało &quot;OK&quot;, ale nie ma tego na karcie SIM</translation>
    </message>
    <message>
        <source>%1: the field is empty, but the SIM holds %2</source>
        <translation>%1: pole jest puste, ale na karcie SIM jest %2</translation>
    </message>
    <message>
        <source>no answer from the unit</source>
        <translation>brak odpowiedzi urządzenia</translation>
    </message>
    <message>
        <source>%1: still on the SIM (the unit answered %2)</source>
        <translation>%1: nadal na karcie SIM (urządzenie odpowiedziało %2)</translation>
    </message>
    <message>
        <source>%1: still on the SIM</source>
        <translation>%1: nadal na karcie SIM</translation>
    </message>
    <message>
        <source>%1: stored at another index: %2</source>
        <translation>%1: zapisano pod innym indeksem: %2</translation>
    </message>
    <message>
        <source>%1: not reached, nothing sent</source>
        <translation>%1: nie doszło do tego, nic nie wysłano</translation>
    </message>
    <message>
        <source>%1: deleted, and not written again: it is not on the SIM</source>
        <translation>%1: usunięto i nie zapisano ponownie: nie ma tego na karcie SIM</translation>
    </message>
    <message>
        <source>%1: erased by the purge, and not written again: it is not on the SIM</source>
        <translation>%1: wymazano przy czyszczeniu i nie zapisano ponownie: nie ma tego na karcie SIM</translation>
    </message>
    <message>
        <source>Nothing was written: the unit did not purge its phonebook.</source>
        <translation>Nic nie zapisano: urządzenie nie wyczyściło swojej książki telefonicznej.</translation>
    </message>
    <message>
        <source>%1 is still on the SIM.</source>
        <translation>%1 jest nadal na karcie SIM.</translation>
    </message>
    <message>
        <source>%1 are still on the SIM.</source>
        <translation>%1 są nadal na karcie SIM.</translation>
    </message>
    <message>
        <source>%1 is not on the SIM.</source>
        <translation>Nie ma %1 na karcie SIM.</translation>
    </message>
    <message>
        <source>%1 are not on the SIM.</source>
        <translation>Nie ma %1 na karcie SIM.</translation>
    </message>
    <message>
        <source>%1 is not on the SIM as the window shows it.</source>
        <translation>%1 nie jest na karcie SIM taki, jak pokazuje okno.</translation>
    </message>
    <message>
        <source>%1 are not on the SIM as the window shows them.</source>
        <translation>%1 nie są na karcie SIM takie, jak pokazuje okno.</translation>
    </message>
    <message>
        <source>The unit did not let the result be checked.</source>
        <translation>Urządzenie nie pozwoliło sprawdzić wyniku.</translation>
    </message>
    <message>
        <source>The sequence was interrupted.</source>
        <translation>Przebieg został przerwany.</translation>
    </message>
    <message>
        <source>The unit did not do all that was asked.</source>
        <translation>Urządzenie nie wykonało wszystkiego, o co je poproszono.</translation>
    </message>
    <message>
        <source>interrupted at step %1 of %2 (%3): %4</source>
        <translation>przerwano w kroku %1 z %2 (%3): %4</translation>
    </message>
    <message>
        <source>the unit refused to purge its phonebook (%1): nothing was written; the SIM phonebook is as it was</source>
        <translation>urządzenie odmówiło wyczyszczenia książki telefonicznej (%1): nic nie zapisano; książka na karcie SIM jest taka jak przedtem</translation>
    </message>
    <message>
        <source>the unit did not answer the purge of its phonebook: nothing was written; %1 shows what the SIM holds</source>
        <translation>urządzenie nie odpowiedziało na wyczyszczenie książki telefonicznej: nic nie zapisano; %1 pokaże, co jest na karcie SIM</translation>
    </message>
    <message>
        <source>the unit never answered</source>
        <translation>urządzenie nie odpowiedziało</translation>
    </message>
    <message>
        <source>the message of %1 could not be deleted (%2): %1 was not written; its message is as it was</source>
        <translation>nie można było usunąć wiadomości %1 (%2): %1 nie zapisano; jej wiadomość jest taka jak przedtem</translation>
    </message>
    <message>
        <source>the message of %1 could not be deleted (%2): %1 to %3 were not written; their messages are as they were</source>
        <translation>nie można było usunąć wiadomości %1 (%2): %1 do %3 nie zapisano; ich wiadomości są takie jak przedtem</translation>
    </message>
    <message>
        <source>%1 was not written, so that it is not stored at another slot&apos;s index</source>
        <translation>%1 nie zapisano, aby nie trafiła pod indeks innej pozycji</translation>
    </message>
    <message>
        <source>%1 to %2 were not written, so that none is stored at another slot&apos;s index</source>
        <translation>%1 do %2 nie zapisano, aby żadna nie trafiła pod indeks innej pozycji</translation>
    </message>
    <message>
        <source>the unit refused the read-back (%1): nothing could be checked</source>
        <translation>urządzenie odmówiło odczytu kontrolnego (%1): nic nie można było sprawdzić</translation>
    </message>
    <message>
        <source>the unit did not answer the read-back: nothing could be checked</source>
        <translation>urządzenie nie odpowiedziało na odczyt kontrolny: nic nie można było sprawdzić</translation>
    </message>
    <message>
        <source>the message list read back looked wrong (%1): nothing could be checked</source>
        <translation>odczytana lista wiadomości wyglądała na błędną (%1): nic nie można było sprawdzić</translation>
    </message>
    <message>
        <source>%1: all %2 entries read back as written.</source>
        <translation>%1: wszystkie wpisy (%2) odczytano tak, jak je zapisano.</translation>
    </message>
    <message>
        <source>%1: the entry is gone from the SIM.</source>
        <translation>%1: wpisu nie ma już na karcie SIM.</translation>
    </message>
    <message>
        <source>%1: all %2 messages read back as written.</source>
        <translation>%1: wszystkie wiadomości (%2) odczytano tak, jak je zapisano.</translation>
    </message>
    <message>
        <source>%1: messages 1 to 6 deleted.</source>
        <translation>%1: usunięto wiadomości od 1 do 6.</translation>
    </message>
    <message>
        <source>%1: %2 See the report.</source>
        <translation>%1: %2 Zobacz raport.</translation>
    </message>
    <message>
        <source>%1 means: %2.</source>
        <translation>%1 oznacza: %2.</translation>
    </message>
    <message>
        <source>Check the SIM card in the unit: it must be in place, and need no PIN.</source>
        <translation>Sprawdź kartę SIM w urządzeniu: musi być włożona i nie może wymagać kodu PIN.</translation>
    </message>
    <message>
        <source>The SIM&apos;s memory is full: delete what is not needed, then try again.</source>
        <translation>Pamięć karty SIM jest pełna: usuń to, co niepotrzebne, i spróbuj ponownie.</translation>
    </message>
    <message>
        <source>The unit did not answer every command: check the cable and the unit&apos;s power.</source>
        <translation>Urządzenie nie odpowiedziało na każde polecenie: sprawdź kabel i zasilanie urządzenia.</translation>
    </message>
    <message>
        <source>Press %1 again; if the same happens again, note this report for the service.</source>
        <translation>Naciśnij ponownie %1; jeśli sytuacja się powtórzy, zanotuj ten raport dla serwisu.</translation>
    </message>
    <message>
        <source>emptying the SIM phonebook</source>
        <translation>czyszczenie książki telefonicznej na karcie SIM</translation>
    </message>
    <message>
        <source>checking what the SIM holds</source>
        <translation>sprawdzanie zawartości karty SIM</translation>
    </message>
    <message>
        <source>deleting the entry</source>
        <translation>usuwanie wpisu</translation>
    </message>
    <message>
        <source>deleting the message of %1</source>
        <translation>usuwanie wiadomości %1</translation>
    </message>
    <message>
        <source>%1: step %2 of %3, %4</source>
        <translation>%1: krok %2 z %3, %4</translation>
    </message>
    <message>
        <source>; waiting %1 s for the unit to answer</source>
        <translation>; od %1 s oczekiwanie na odpowiedź urządzenia</translation>
    </message>
    <message>
        <source>%1: no port is open.</source>
        <translation>%1: żaden port nie jest otwarty.</translation>
    </message>
    <message>
        <source>%1: the unit has not answered yet; try again in a moment.</source>
        <translation>%1: urządzenie jeszcze nie odpowiedziało; spróbuj ponownie za chwilę.</translation>
    </message>
    <message>
        <source>%1: another sequence is still running; wait for its end.</source>
        <translation>%1: trwa jeszcze inny przebieg; poczekaj na jego koniec.</translation>
    </message>
    <message>
        <source>%1: the unit is still sending what it was asked; wait for its end.</source>
        <translation>%1: urządzenie nadal wysyła to, o co je poproszono; poczekaj na koniec.</translation>
    </message>
    <message>
        <source>%1: choose the entry to delete in the list first.</source>
        <translation>%1: najpierw wybierz na liście wpis do usunięcia.</translation>
    </message>
    <message>
        <source>%1: that line of the list names no entry of the SIM.</source>
        <translation>%1: ten wiersz listy nie wskazuje żadnego wpisu na karcie SIM.</translation>
    </message>
    <message>
        <source>reading the messages back</source>
        <translation>odczyt kontrolny wiadomości</translation>
    </message>
    <message>
        <source>deleting message %1</source>
        <translation>usuwanie wiadomości %1</translation>
    </message>
    <message>
        <source>checking what is left</source>
        <translation>sprawdzanie, co zostało</translation>
    </message>
    <message>
        <source>writing slot %1</source>
        <translation>zapis pozycji %1</translation>
    </message>
    <message>
        <source>the connection to the unit was lost</source>
        <translation>utracono połączenie z urządzeniem</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Unable to write to %1</source>
        <translation>Nie można zapisać do %1</translation>
    </message>
    <message>
        <source>Unable to read %1</source>
        <translation>Nie można odczytać %1</translation>
    </message>
    <message>
        <source>The settings file was left as it is: the window&apos;s place was not saved.</source>
        <translation>Plik ustawień pozostał bez zmian: położenie okna nie zostało zapisane.</translation>
    </message>
</context>
<context>
    <name>UnitError</name>
    <message>
        <source>phone failure</source>
        <translation>awaria telefonu</translation>
    </message>
    <message>
        <source>no connection to phone</source>
        <translation>brak połączenia z telefonem</translation>
    </message>
    <message>
        <source>phone adaptor link reserved</source>
        <translation>łącze adaptera telefonu zarezerwowane</translation>
    </message>
    <message>
        <source>operation not allowed</source>
        <translation>operacja niedozwolona</translation>
    </message>
    <message>
        <source>operation not supported</source>
        <translation>operacja nieobsługiwana</translation>
    </message>
    <message>
        <source>PH-SIM PIN required</source>
        <translation>wymagany PIN PH-SIM</translation>
    </message>
    <message>
        <source>SIM not inserted</source>
        <translation>nie włożono karty SIM</translation>
    </message>
    <message>
        <source>SIM PIN required</source>
        <translation>wymagany PIN karty SIM</translation>
    </message>
    <message>
        <source>SIM PUK required</source>
        <translation>wymagany PUK karty SIM</translation>
    </message>
    <message>
        <source>SIM failure</source>
        <translation>awaria karty SIM</translation>
    </message>
    <message>
        <source>SIM busy</source>
        <translation>karta SIM zajęta</translation>
    </message>
    <message>
        <source>SIM wrong</source>
        <translation>niewłaściwa karta SIM</translation>
    </message>
    <message>
        <source>incorrect password</source>
        <translation>nieprawidłowe hasło</translation>
    </message>
    <message>
        <source>SIM PIN2 required</source>
        <translation>wymagany PIN2 karty SIM</translation>
    </message>
    <message>
        <source>SIM PUK2 required</source>
        <translation>wymagany PUK2 karty SIM</translation>
    </message>
    <message>
        <source>memory full</source>
        <translation>pamięć pełna</translation>
    </message>
    <message>
        <source>invalid index</source>
        <translation>nieprawidłowy indeks</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>nie znaleziono</translation>
    </message>
    <message>
        <source>memory failure</source>
        <translation>awaria pamięci</translation>
    </message>
    <message>
        <source>text string too long</source>
        <translation>tekst za długi</translation>
    </message>
    <message>
        <source>invalid characters in text string</source>
        <translation>nieprawidłowe znaki w tekście</translation>
    </message>
    <message>
        <source>dial string too long</source>
        <translation>numer za długi</translation>
    </message>
    <message>
        <source>invalid characters in dial string</source>
        <translation>nieprawidłowe znaki w numerze</translation>
    </message>
    <message>
        <source>no network service</source>
        <translation>brak usługi sieci</translation>
    </message>
    <message>
        <source>network timeout</source>
        <translation>przekroczono czas sieci</translation>
    </message>
    <message>
        <source>network not allowed, emergency calls only</source>
        <translation>sieć niedozwolona, tylko połączenia alarmowe</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>nieznany błąd</translation>
    </message>
    <message>
        <source>mobile equipment failure</source>
        <translation>awaria urządzenia mobilnego</translation>
    </message>
    <message>
        <source>message service of the mobile equipment reserved</source>
        <translation>usługa wiadomości urządzenia mobilnego zarezerwowana</translation>
    </message>
    <message>
        <source>invalid PDU mode parameter</source>
        <translation>nieprawidłowy parametr trybu PDU</translation>
    </message>
    <message>
        <source>invalid text mode parameter</source>
        <translation>nieprawidłowy parametr trybu tekstowego</translation>
    </message>
    <message>
        <source>invalid memory index</source>
        <translation>nieprawidłowy indeks pamięci</translation>
    </message>
    <message>
        <source>SMS centre address unknown</source>
        <translation>nieznany adres centrum SMS</translation>
    </message>
    <message>
        <source>no acknowledgement expected</source>
        <translation>nie oczekuje się potwierdzenia</translation>
    </message>
</context>
<context>
    <name>vardolin::MonitorView</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopiuj</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>Zaznacz &amp;wszystko</translation>
    </message>
    <message>
        <source>&amp;Find…</source>
        <translation>&amp;Znajdź…</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Znajdź następny</translation>
    </message>
    <message>
        <source>Find previous</source>
        <translation>Znajdź poprzedni</translation>
    </message>
    <message>
        <source>&amp;Save log as…</source>
        <translation>Zapisz &amp;dziennik jako…</translation>
    </message>
    <message>
        <source>Show &amp;times</source>
        <translation>Pokaż &amp;czasy</translation>
    </message>
    <message>
        <source>Show sent co&amp;mmands</source>
        <translation>Pokaż wysłane &amp;polecenia</translation>
    </message>
    <message>
        <source>received: %1</source>
        <translation>odebrano: %1</translation>
    </message>
    <message>
        <source>sent: %1</source>
        <translation>wysłano: %1</translation>
    </message>
    <message>
        <source>note: %1</source>
        <translation>uwaga: %1</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Znajdź</translation>
    </message>
    <message>
        <source>Find &amp;next</source>
        <translation>Znajdź &amp;następny</translation>
    </message>
    <message>
        <source>Find &amp;previous</source>
        <translation>Znajdź &amp;poprzedni</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>&amp;Find:</source>
        <translation>&amp;Szukaj:</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nie znaleziono</translation>
    </message>
    <message>
        <source>Save log as</source>
        <translation>Zapisz dziennik jako</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Pliki tekstowe (*.txt)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Wszystkie pliki (*)</translation>
    </message>
</context>
<context>
    <name>vardolin::PortChooser</name>
    <message>
        <source>Select Port</source>
        <translation>Wybór portu</translation>
    </message>
    <message>
        <source>The configured serial port is not valid.</source>
        <translation>Ustawiony port szeregowy jest nieprawidłowy.</translation>
    </message>
    <message>
        <source>Please choose another port.</source>
        <translation>Wybierz inny port.</translation>
    </message>
    <message>
        <source>Serial port</source>
        <translation>Port szeregowy</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Anuluj</translation>
    </message>
</context>
<context>
    <name>vardolin::ReportDialog</name>
    <message>
        <source>What to do:</source>
        <translation>Co zrobić:</translation>
    </message>
</context>
<context>
    <name>vardolin::TForm1</name>
    <message>
        <source>The unit sends no signal lines: check Moni to have it asked.</source>
        <translation>Urządzenie nie wysyła danych o sygnale: zaznacz Moni, aby program o nie pytał.</translation>
    </message>
    <message>
        <source>Load: wait for the sequence to end, then load the data file.</source>
        <translation>Wczytaj: poczekaj na koniec przebiegu, a potem wczytaj plik danych.</translation>
    </message>
    <message>
        <source>Synchro bar</source>
        <translation>Pasek synchronizacji</translation>
    </message>
    <message>
        <source>Serial activity</source>
        <translation>Aktywność łącza szeregowego</translation>
    </message>
    <message>
        <source>Ask the unit for its signal quality</source>
        <translation>Pytaj urządzenie o jakość sygnału</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stan</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Strony</translation>
    </message>
    <message>
        <source>Phonebook entries</source>
        <translation>Wpisy książki telefonicznej</translation>
    </message>
    <message>
        <source>Picture of a SIM card</source>
        <translation>Obrazek karty SIM</translation>
    </message>
    <message>
        <source>Picture of a handset</source>
        <translation>Obrazek telefonu</translation>
    </message>
    <message>
        <source>%1 has not ended.</source>
        <translation>Przebieg %1 jeszcze się nie zakończył.</translation>
    </message>
    <message>
        <source>%1

Closed now, the unit may be left half written: what was sent is on the SIM, what was not is not, and nothing is checked.</source>
        <translation>%1

Po zamknięciu teraz urządzenie może zostać zapisane tylko częściowo: co wysłano, jest na karcie SIM, czego nie, tego nie ma, i nic nie zostanie sprawdzone.</translation>
    </message>
    <message>
        <source>Close anyway</source>
        <translation>Zamknij mimo to</translation>
    </message>
    <message>
        <source>Wait</source>
        <translation>Czekaj</translation>
    </message>
</context>
</TS>
