<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="cs" sourcelanguage="en">
<context>
    <name>Accessibility</name>
    <message>
        <source>%1 of %2</source>
        <translation>%1 z %2</translation>
    </message>
    <message>
        <source>log rows: %1</source>
        <translation>řádků záznamu: %1</translation>
    </message>
</context>
<context>
    <name>DataFile</name>
    <message>
        <source>Not a regular file: %1</source>
        <translation>Není to běžný soubor: %1</translation>
    </message>
    <message>
        <source>Path not found: %1</source>
        <translation>Cesta nenalezena: %1</translation>
    </message>
    <message>
        <source>File not found: %1</source>
        <translation>Soubor nenalezen: %1</translation>
    </message>
    <message>
        <source>Access denied: %1</source>
        <translation>Přístup odepřen: %1</translation>
    </message>
    <message>
        <source>Disk full: %1</source>
        <translation>Disk je plný: %1</translation>
    </message>
    <message>
        <source>Is a folder: %1</source>
        <translation>Je to složka: %1</translation>
    </message>
    <message>
        <source>Cannot write %1: %2</source>
        <translation>Nelze zapsat %1: %2</translation>
    </message>
    <message>
        <source>Cannot read %1: %2</source>
        <translation>Nelze číst %1: %2</translation>
    </message>
    <message>
        <source>Cannot open %1: %2</source>
        <translation>Nelze otevřít %1: %2</translation>
    </message>
    <message>
        <source>Cannot save %1: %2</source>
        <translation>Nelze uložit %1: %2</translation>
    </message>
    <message>
        <source>Access denied: %1 (the folder %2 takes no new file)</source>
        <translation>Přístup odepřen: %1 (do složky %2 nelze vytvořit nový soubor)</translation>
    </message>
    <message>
        <source>The file was being written over in place and may now be incomplete: save it again.</source>
        <translation>Soubor se přepisoval na místě a teď může být neúplný: uložte jej znovu.</translation>
    </message>
</context>
<context>
    <name>Error</name>
    <message>
        <source>Unknown error</source>
        <translation>Neznámá chyba</translation>
    </message>
    <message>
        <source>&apos;%1&apos; is not a valid integer value</source>
        <translation>&apos;%1&apos; není platné celé číslo</translation>
    </message>
</context>
<context>
    <name>Listing</name>
    <message>
        <source>a message&apos;s index &quot;%1&quot; is no number</source>
        <translation>index zprávy &quot;%1&quot; není číslo</translation>
    </message>
    <message>
        <source>message %1 was listed after message %2</source>
        <translation>zpráva %1 byla vypsána po zprávě %2</translation>
    </message>
    <message>
        <source>more than %1 messages were listed</source>
        <translation>bylo vypsáno více než %1 zpráv</translation>
    </message>
    <message>
        <source>message %1 said its text is %2 characters long</source>
        <translation>zpráva %1 uvedla, že její text má %2 znaků</translation>
    </message>
    <message>
        <source>a line before the first message is neither a message nor the end of the list</source>
        <translation>řádek před první zprávou není zpráva ani konec výpisu</translation>
    </message>
    <message>
        <source>a line after message %1 is neither a message nor the end of the list</source>
        <translation>řádek po zprávě %1 není zpráva ani konec výpisu</translation>
    </message>
    <message>
        <source>the text of message %1 is longer than the unit said</source>
        <translation>text zprávy %1 je delší, než jednotka uvedla</translation>
    </message>
    <message>
        <source>The SIM&apos;s message list looked wrong (%1): nothing was taken from it.</source>
        <translation>Výpis zpráv ze SIM vypadal chybně (%1): nic z něj nebylo převzato.</translation>
    </message>
</context>
<context>
    <name>Port</name>
    <message>
        <source>No serial port found. Connect the unit&apos;s USB serial adapter or start kestrune-sim, then start Vardolin again.</source>
        <translation>Nebyl nalezen žádný sériový port. Připojte USB sériový adaptér jednotky nebo spusťte kestrune-sim a pak spusťte Vardolin znovu.</translation>
    </message>
    <message>
        <source>No serial port was chosen.</source>
        <translation>Nebyl vybrán žádný sériový port.</translation>
    </message>
    <message>
        <source>Cannot open %1: there is no such port.</source>
        <translation>Nelze otevřít %1: takový port neexistuje.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): the device is gone. The simulator that published it has stopped.</source>
        <translation>Nelze otevřít %1 (%2): zařízení zmizelo. Simulátor, který je zveřejnil, skončil.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): the device is gone. Check that the USB serial adapter is plugged in.</source>
        <translation>Nelze otevřít %1 (%2): zařízení zmizelo. Zkontrolujte, zda je USB sériový adaptér zapojen.</translation>
    </message>
    <message>
        <source>The connection to %1 (%2) was lost: the simulator stopped. Vardolin reconnects by itself when %3 is published again.</source>
        <translation>Spojení s %1 (%2) bylo ztraceno: simulátor skončil. Vardolin se znovu připojí sám, jakmile bude %3 opět zveřejněn.</translation>
    </message>
    <message>
        <source>The connection to %1 (%2) was lost: the device was unplugged or switched off. Vardolin reconnects by itself when %3 is back.</source>
        <translation>Spojení s %1 (%2) bylo ztraceno: zařízení bylo odpojeno nebo vypnuto. Vardolin se znovu připojí sám, jakmile bude %3 zpět.</translation>
    </message>
    <message>
        <source>The connection to %1 (%2) was lost. This device has no name that tells it apart from another device that may take its place, so Vardolin does not reconnect by itself: close Vardolin and start it again to choose the port.</source>
        <translation>Spojení s %1 (%2) bylo ztraceno. Toto zařízení nemá jméno, které by je odlišilo od jiného zařízení, jež může zaujmout jeho místo, a proto se Vardolin sám znovu nepřipojí: zavřete Vardolin a spusťte jej znovu, abyste vybrali port.</translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation>sériové číslo %1</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): the port is busy. Another program (a terminal program or a modem manager) holds it; close that program and try again.</source>
        <translation>Nelze otevřít %1 (%2): port je obsazen. Drží jej jiný program (terminálový program nebo správce modemů); zavřete tento program a zkuste to znovu.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): permission denied.</source>
        <translation>Nelze otevřít %1 (%2): přístup odepřen.</translation>
    </message>
    <message>
        <source>Check the device&apos;s owner, group and mode with &quot;ls -l %2&quot;: a udev rule or another program may have changed them.</source>
        <translation>Zkontrolujte vlastníka, skupinu a práva zařízení příkazem &quot;ls -l %2&quot;: mohlo je změnit pravidlo udev nebo jiný program.</translation>
    </message>
    <message>
        <source>Your user was added to the device&apos;s group %1, but this login session started before that: log out and in again.</source>
        <translation>Váš uživatel byl přidán do skupiny zařízení %1, ale toto přihlášení začalo ještě předtím: odhlaste se a znovu přihlaste.</translation>
    </message>
    <message>
        <source>The device belongs to the group %1. Add your user to it once with &quot;sudo usermod -aG %1 $USER&quot;, then log out and in again.</source>
        <translation>Zařízení patří skupině %1. Jednou do ní přidejte svého uživatele příkazem &quot;sudo usermod -aG %1 $USER&quot; a pak se odhlaste a znovu přihlaste.</translation>
    </message>
    <message>
        <source>Your user already has the device&apos;s group, so something else refuses the access.</source>
        <translation>Váš uživatel už skupinu zařízení má, přístup tedy odmítá něco jiného.</translation>
    </message>
    <message>
        <source>A security module (AppArmor, SELinux) may also block it.</source>
        <translation>Může jej blokovat i bezpečnostní modul (AppArmor, SELinux).</translation>
    </message>
    <message>
        <source>The device belongs to root alone, so no group of yours opens it.</source>
        <translation>Zařízení patří jen uživateli root, žádná vaše skupina je tedy neotevře.</translation>
    </message>
    <message>
        <source>The device&apos;s group may not read and write it.</source>
        <translation>Skupina zařízení do něj nesmí číst ani zapisovat.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): %3.</source>
        <translation>Nelze otevřít %1 (%2): %3.</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>neznámá chyba</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): the device changed while it was being opened. Try again.</source>
        <translation>Nelze otevřít %1 (%2): zařízení se během otevírání změnilo. Zkuste to znovu.</translation>
    </message>
</context>
<context>
    <name>Report</name>
    <message>
        <source>the window was closed</source>
        <translation>okno bylo zavřeno</translation>
    </message>
    <message>
        <source>stopped by %1</source>
        <translation>zastaveno tlačítkem %1</translation>
    </message>
    <message>
        <source>purging the SIM phonebook</source>
        <translation>mazání seznamu čísel na SIM</translation>
    </message>
    <message>
        <source>deleting entry %1</source>
        <translation>mazání záznamu %1</translation>
    </message>
    <message>
        <source>reading the phonebook back</source>
        <translation>zpětné čtení seznamu čísel</translation>
    </message>
    <message>
        <source>writing %1</source>
        <translation>zápis %1</translation>
    </message>
    <message>
        <source>%1 and %2</source>
        <translation>%1 a %2</translation>
    </message>
    <message>
        <source>%1, %2 and %3</source>
        <translation>%1, %2 a %3</translation>
    </message>
    <message>
        <source>%1, %2 and %3 more</source>
        <translation>%1, %2 a další (%3)</translation>
    </message>
    <message>
        <source>%1: deleted</source>
        <translation>%1: smazáno</translation>
    </message>
    <message>
        <source>%1: written and read back (%2)</source>
        <translation>%1: zapsáno a zpětně přečteno (%2)</translation>
    </message>
    <message>
        <source>%1: empty, nothing written</source>
        <translation>%1: prázdné, nic nezapsáno</translation>
    </message>
    <message>
        <source>%1: sent, and the unit answered &quot;OK&quot;; not verified</source>
        <translation>%1: odesláno, jednotka odpověděla &quot;OK&quot;; neověřeno</translation>
    </message>
    <message>
        <source>%1: sent, and refused by the unit: %2</source>
        <translation>%1: odesláno, jednotka odmítla: %2</translation>
    </message>
    <message>
        <source>%1: sent, and the unit never answered</source>
        <translation>%1: odesláno, jednotka vůbec neodpověděla</translation>
    </message>
    <message>
        <source>%1: not sent: %2</source>
        <translation>%1: neodesláno: %2</translation>
    </message>
    <message>
        <source>%1: the SIM holds %2 instead of %3</source>
        <translation>%1: na SIM je %2 místo %3</translation>
    </message>
    <message>
        <source>%1: sent, and the unit answered &quot;OK&quot;, but it is not on the SIM</source>
        <translation>%1: odesláno, jednotka odpověděla &quot;OK&quot;, ale na SIM to není</translation>
    </message>
    <message>
        <source>%1: the field is empty, but the SIM holds %2</source>
        <translation>%1: pole je prázdné, ale na SIM je %2</translation>
    </message>
    <message>
        <source>no answer from the unit</source>
        <translation>jednotka neodpovídá</translation>
    </message>
    <message>
        <source>%1: still on the SIM (the unit answered %2)</source>
        <translation>%1: stále na SIM (jednotka odpověděla %2)</translation>
    </message>
    <message>
        <source>%1: still on the SIM</source>
        <translation>%1: stále na SIM</translation>
    </message>
    <message>
        <source>%1: stored at another index: %2</source>
        <translation>%1: uloženo pod jiným indexem: %2</translation>
    </message>
    <message>
        <source>%1: not reached, nothing sent</source>
        <translation>%1: nedošlo na to, nic neodesláno</translation>
    </message>
    <message>
        <source>%1: deleted, and not written again: it is not on the SIM</source>
        <translation>%1: smazáno a znovu nezapsáno: na SIM není</translation>
    </message>
    <message>
        <source>%1: erased by the purge, and not written again: it is not on the SIM</source>
        <translation>%1: vymazáno při čištění a znovu nezapsáno: na SIM není</translation>
    </message>
    <message>
        <source>Nothing was written: the unit did not purge its phonebook.</source>
        <translation>Nic nebylo zapsáno: jednotka nevymazala svůj seznam čísel.</translation>
    </message>
    <message>
        <source>%1 is still on the SIM.</source>
        <translation>%1 je stále na SIM.</translation>
    </message>
    <message>
        <source>%1 are still on the SIM.</source>
        <translation>%1 jsou stále na SIM.</translation>
    </message>
    <message>
        <source>%1 is not on the SIM.</source>
        <translation>%1 není na SIM.</translation>
    </message>
    <message>
        <source>%1 are not on the SIM.</source>
        <translation>%1 nejsou na SIM.</translation>
    </message>
    <message>
        <source>%1 is not on the SIM as the window shows it.</source>
        <translation>%1 není na SIM tak, jak ukazuje okno.</translation>
    </message>
    <message>
        <source>%1 are not on the SIM as the window shows them.</source>
        <translation>%1 nejsou na SIM tak, jak ukazuje okno.</translation>
    </message>
    <message>
        <source>The unit did not let the result be checked.</source>
        <translation>Jednotka nedovolila výsledek ověřit.</translation>
    </message>
    <message>
        <source>The sequence was interrupted.</source>
        <translation>Průběh byl přerušen.</translation>
    </message>
    <message>
        <source>The unit did not do all that was asked.</source>
        <translation>Jednotka neudělala vše, oč byla požádána.</translation>
    </message>
    <message>
        <source>interrupted at step %1 of %2 (%3): %4</source>
        <translation>přerušeno v kroku %1 z %2 (%3): %4</translation>
    </message>
    <message>
        <source>the unit refused to purge its phonebook (%1): nothing was written; the SIM phonebook is as it was</source>
        <translation>jednotka odmítla vymazat svůj seznam čísel (%1): nic nebylo zapsáno; seznam na SIM je, jak byl</translation>
    </message>
    <message>
        <source>the unit did not answer the purge of its phonebook: nothing was written; %1 shows what the SIM holds</source>
        <translation>jednotka neodpověděla na vymazání seznamu čísel: nic nebylo zapsáno; co je na SIM, ukáže %1</translation>
    </message>
    <message>
        <source>the unit never answered</source>
        <translation>jednotka vůbec neodpověděla</translation>
    </message>
    <message>
        <source>the message of %1 could not be deleted (%2): %1 was not written; its message is as it was</source>
        <translation>zprávu %1 nešlo smazat (%2): %1 nebylo zapsáno; jeho zpráva je, jak byla</translation>
    </message>
    <message>
        <source>the message of %1 could not be deleted (%2): %1 to %3 were not written; their messages are as they were</source>
        <translation>zprávu %1 nešlo smazat (%2): %1 až %3 nebyly zapsány; jejich zprávy jsou, jak byly</translation>
    </message>
    <message>
        <source>%1 was not written, so that it is not stored at another slot&apos;s index</source>
        <translation>%1 nebylo zapsáno, aby se neuložilo pod indexem jiné pozice</translation>
    </message>
    <message>
        <source>%1 to %2 were not written, so that none is stored at another slot&apos;s index</source>
        <translation>%1 až %2 nebyly zapsány, aby se žádná neuložila pod indexem jiné pozice</translation>
    </message>
    <message>
        <source>the unit refused the read-back (%1): nothing could be checked</source>
        <translation>jednotka odmítla zpětné čtení (%1): nic nešlo ověřit</translation>
    </message>
    <message>
        <source>the unit did not answer the read-back: nothing could be checked</source>
        <translation>jednotka neodpověděla na zpětné čtení: nic nešlo ověřit</translation>
    </message>
    <message>
        <source>the message list read back looked wrong (%1): nothing could be checked</source>
        <translation>zpětně přečtený výpis zpráv vypadal chybně (%1): nic nešlo ověřit</translation>
    </message>
    <message>
        <source>%1: all %2 entries read back as written.</source>
        <translation>%1: všech %2 záznamů přečteno zpět tak, jak byly zapsány.</translation>
    </message>
    <message>
        <source>%1: the entry is gone from the SIM.</source>
        <translation>%1: záznam je ze SIM pryč.</translation>
    </message>
    <message>
        <source>%1: all %2 messages read back as written.</source>
        <translation>%1: všech %2 zpráv přečteno zpět tak, jak byly zapsány.</translation>
    </message>
    <message>
        <source>%1: messages 1 to 6 deleted.</source>
        <translation>%1: zprávy 1 až 6 smazány.</translation>
    </message>
    <message>
        <source>%1: %2 See the report.</source>
        <translation>%1: %2 Viz zprávu o průběhu.</translation>
    </message>
    <message>
        <source>%1 means: %2.</source>
        <translation>%1 znamená: %2.</translation>
    </message>
    <message>
        <source>Check the SIM card in the unit: it must be in place, and need no PIN.</source>
        <translation>Zkontrolujte SIM kartu v jednotce: musí být vložena a nesmí vyžadovat PIN.</translation>
    </message>
    <message>
        <source>The SIM&apos;s memory is full: delete what is not needed, then try again.</source>
        <translation>Paměť SIM je plná: smažte, co není potřeba, a zkuste to znovu.</translation>
    </message>
    <message>
        <source>The unit did not answer every command: check the cable and the unit&apos;s power.</source>
        <translation>Jednotka neodpověděla na každý příkaz: zkontrolujte kabel a napájení jednotky.</translation>
    </message>
    <message>
        <source>Press %1 again; if the same happens again, note this report for the service.</source>
        <translation>Stiskněte znovu %1; stane-li se totéž znovu, poznamenejte si tuto zprávu pro servis.</translation>
    </message>
    <message>
        <source>emptying the SIM phonebook</source>
        <translation>mazání seznamu čísel na SIM</translation>
    </message>
    <message>
        <source>checking what the SIM holds</source>
        <translation>kontrola obsahu SIM</translation>
    </message>
    <message>
        <source>deleting the entry</source>
        <translation>mazání záznamu</translation>
    </message>
    <message>
        <source>deleting the message of %1</source>
        <translation>mazání zprávy %1</translation>
    </message>
    <message>
        <source>%1: step %2 of %3, %4</source>
        <translation>%1: krok %2 z %3, %4</translation>
    </message>
    <message>
        <source>; waiting %1 s for the unit to answer</source>
        <translation>; %1 s se čeká na odpověď jednotky</translation>
    </message>
    <message>
        <source>%1: no port is open.</source>
        <translation>%1: není otevřen žádný port.</translation>
    </message>
    <message>
        <source>%1: the unit has not answered yet; try again in a moment.</source>
        <translation>%1: jednotka ještě neodpověděla; zkuste to za chvíli znovu.</translation>
    </message>
    <message>
        <source>%1: another sequence is still running; wait for its end.</source>
        <translation>%1: ještě probíhá jiný průběh; počkejte na jeho konec.</translation>
    </message>
    <message>
        <source>%1: the unit is still sending what it was asked; wait for its end.</source>
        <translation>%1: jednotka ještě posílá, oč byla požádána; počkejte na konec.</translation>
    </message>
    <message>
        <source>%1: choose the entry to delete in the list first.</source>
        <translation>%1: nejprve vyberte v seznamu záznam ke smazání.</translation>
    </message>
    <message>
        <source>%1: that line of the list names no entry of the SIM.</source>
        <translation>%1: tento řádek seznamu neoznačuje žádný záznam na SIM.</translation>
    </message>
    <message>
        <source>reading the messages back</source>
        <translation>zpětné čtení zpráv</translation>
    </message>
    <message>
        <source>deleting message %1</source>
        <translation>mazání zprávy %1</translation>
    </message>
    <message>
        <source>checking what is left</source>
        <translation>kontrola, co zůstalo</translation>
    </message>
    <message>
        <source>writing slot %1</source>
        <translation>zápis pozice %1</translation>
    </message>
    <message>
        <source>the connection to the unit was lost</source>
        <translation>spojení s jednotkou bylo ztraceno</translation>
    </message>
</context>
<context>
    <name>Settings</name>
    <message>
        <source>Unable to write to %1</source>
        <translation>Nelze zapisovat do %1</translation>
    </message>
    <message>
        <source>Unable to read %1</source>
        <translation>Nelze číst %1</translation>
    </message>
    <message>
        <source>The settings file was left as it is: the window&apos;s place was not saved.</source>
        <translation>Soubor s nastavením zůstal beze změny: poloha okna nebyla uložena.</translation>
    </message>
</context>
<context>
    <name>UnitError</name>
    <message>
        <source>phone failure</source>
        <translation>porucha telefonu</translation>
    </message>
    <message>
        <source>no connection to phone</source>
        <translation>není spojení s telefonem</translation>
    </message>
    <message>
        <source>phone adaptor link reserved</source>
        <translation>spojení s adaptérem telefonu je vyhrazeno</translation>
    </message>
    <message>
        <source>operation not allowed</source>
        <translation>operace není povolena</translation>
    </message>
    <message>
        <source>operation not supported</source>
        <translation>operace není podporována</translation>
    </message>
    <message>
        <source>PH-SIM PIN required</source>
        <translation>je vyžadován PH-SIM PIN</translation>
    </message>
    <message>
        <source>SIM not inserted</source>
        <translation>SIM není vložena</translation>
    </message>
    <message>
        <source>SIM PIN required</source>
        <translation>je vyžadován PIN SIM</translation>
    </message>
    <message>
        <source>SIM PUK required</source>
        <translation>je vyžadován PUK SIM</translation>
    </message>
    <message>
        <source>SIM failure</source>
        <translation>porucha SIM</translation>
    </message>
    <message>
        <source>SIM busy</source>
        <translation>SIM je zaneprázdněna</translation>
    </message>
    <message>
        <source>SIM wrong</source>
        <translation>nesprávná SIM</translation>
    </message>
    <message>
        <source>incorrect password</source>
        <translation>nesprávné heslo</translation>
    </message>
    <message>
        <source>SIM PIN2 required</source>
        <translation>je vyžadován PIN2 SIM</translation>
    </message>
    <message>
        <source>SIM PUK2 required</source>
        <translation>je vyžadován PUK2 SIM</translation>
    </message>
    <message>
        <source>memory full</source>
        <translation>paměť je plná</translation>
    </message>
    <message>
        <source>invalid index</source>
        <translation>neplatný index</translation>
    </message>
    <message>
        <source>not found</source>
        <translation>nenalezeno</translation>
    </message>
    <message>
        <source>memory failure</source>
        <translation>porucha paměti</translation>
    </message>
    <message>
        <source>text string too long</source>
        <translation>text je příliš dlouhý</translation>
    </message>
    <message>
        <source>invalid characters in text string</source>
        <translation>neplatné znaky v textu</translation>
    </message>
    <message>
        <source>dial string too long</source>
        <translation>číslo je příliš dlouhé</translation>
    </message>
    <message>
        <source>invalid characters in dial string</source>
        <translation>neplatné znaky v čísle</translation>
    </message>
    <message>
        <source>no network service</source>
        <translation>žádná služba sítě</translation>
    </message>
    <message>
        <source>network timeout</source>
        <translation>vypršel čas sítě</translation>
    </message>
    <message>
        <source>network not allowed, emergency calls only</source>
        <translation>síť nepovolena, pouze tísňová volání</translation>
    </message>
    <message>
        <source>unknown error</source>
        <translation>neznámá chyba</translation>
    </message>
    <message>
        <source>mobile equipment failure</source>
        <translation>porucha mobilního zařízení</translation>
    </message>
    <message>
        <source>message service of the mobile equipment reserved</source>
        <translation>služba zpráv mobilního zařízení je vyhrazena</translation>
    </message>
    <message>
        <source>invalid PDU mode parameter</source>
        <translation>neplatný parametr režimu PDU</translation>
    </message>
    <message>
        <source>invalid text mode parameter</source>
        <translation>neplatný parametr textového režimu</translation>
    </message>
    <message>
        <source>invalid memory index</source>
        <translation>neplatný index paměti</translation>
    </message>
    <message>
        <source>SMS centre address unknown</source>
        <translation>adresa centra SMS není známa</translation>
    </message>
    <message>
        <source>no acknowledgement expected</source>
        <translation>potvrzení se neočekává</translation>
    </message>
</context>
<context>
    <name>vardolin::MonitorView</name>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopírovat</translation>
    </message>
    <message>
        <source>Select &amp;All</source>
        <translation>Vybrat &amp;vše</translation>
    </message>
    <message>
        <source>&amp;Find…</source>
        <translation>&amp;Najít…</translation>
    </message>
    <message>
        <source>Find next</source>
        <translation>Najít další</translation>
    </message>
    <message>
        <source>Find previous</source>
        <translation>Najít předchozí</translation>
    </message>
    <message>
        <source>&amp;Save log as…</source>
        <translation>&amp;Uložit záznam jako…</translation>
    </message>
    <message>
        <source>Show &amp;times</source>
        <translation>Zobrazit ča&amp;sy</translation>
    </message>
    <message>
        <source>Show sent co&amp;mmands</source>
        <translation>Zobrazit odeslané &amp;příkazy</translation>
    </message>
    <message>
        <source>received: %1</source>
        <translation>přijato: %1</translation>
    </message>
    <message>
        <source>sent: %1</source>
        <translation>odesláno: %1</translation>
    </message>
    <message>
        <source>note: %1</source>
        <translation>poznámka: %1</translation>
    </message>
    <message>
        <source>Find</source>
        <translation>Hledat</translation>
    </message>
    <message>
        <source>Find &amp;next</source>
        <translation>Najít &amp;další</translation>
    </message>
    <message>
        <source>Find &amp;previous</source>
        <translation>Najít &amp;předchozí</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zavřít</translation>
    </message>
    <message>
        <source>&amp;Find:</source>
        <translation>&amp;Hledat:</translation>
    </message>
    <message>
        <source>Not found</source>
        <translation>Nenalezeno</translation>
    </message>
    <message>
        <source>Save log as</source>
        <translation>Uložit záznam jako</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Textové soubory (*.txt)</translation>
    </message>
    <message>
        <source>All files (*)</source>
        <translation>Všechny soubory (*)</translation>
    </message>
</context>
<context>
    <name>vardolin::PortChooser</name>
    <message>
        <source>Select Port</source>
        <translation>Výběr portu</translation>
    </message>
    <message>
        <source>The configured serial port is not valid.</source>
        <translation>Nastavený sériový port není platný.</translation>
    </message>
    <message>
        <source>Please choose another port.</source>
        <translation>Vyberte prosím jiný port.</translation>
    </message>
    <message>
        <source>Serial port</source>
        <translation>Sériový port</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Zrušit</translation>
    </message>
</context>
<context>
    <name>vardolin::ReportDialog</name>
    <message>
        <source>What to do:</source>
        <translation>Co dělat:</translation>
    </message>
</context>
<context>
    <name>vardolin::TForm1</name>
    <message>
        <source>The unit sends no signal lines: check Moni to have it asked.</source>
        <translation>Jednotka neposílá údaje o signálu: zaškrtněte Moni, aby se na ně program ptal.</translation>
    </message>
    <message>
        <source>Load: wait for the sequence to end, then load the data file.</source>
        <translation>Načíst: počkejte na konec průběhu a pak načtěte datový soubor.</translation>
    </message>
    <message>
        <source>Synchro bar</source>
        <translation>Synchronizace</translation>
    </message>
    <message>
        <source>Serial activity</source>
        <translation>Činnost sériové linky</translation>
    </message>
    <message>
        <source>Ask the unit for its signal quality</source>
        <translation>Ptát se jednotky na sílu signálu</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>Stav</translation>
    </message>
    <message>
        <source>Pages</source>
        <translation>Stránky</translation>
    </message>
    <message>
        <source>Phonebook entries</source>
        <translation>Záznamy seznamu čísel</translation>
    </message>
    <message>
        <source>Picture of a SIM card</source>
        <translation>Obrázek SIM karty</translation>
    </message>
    <message>
        <source>Picture of a handset</source>
        <translation>Obrázek telefonu</translation>
    </message>
    <message>
        <source>%1 has not ended.</source>
        <translation>Průběh %1 ještě neskončil.</translation>
    </message>
    <message>
        <source>%1

Closed now, the unit may be left half written: what was sent is on the SIM, what was not is not, and nothing is checked.</source>
        <translation>%1

Po zavření teď může jednotka zůstat zapsaná jen zčásti: co bylo odesláno, na SIM je, co ne, to ne, a nic se neověří.</translation>
    </message>
    <message>
        <source>Close anyway</source>
        <translation>Přesto zavřít</translation>
    </message>
    <message>
        <source>Wait</source>
        <translation>Počkat</translation>
    </message>
</context>
</TS>
